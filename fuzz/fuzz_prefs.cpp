// The preference store's file (prefs.json in the data directory): checked as the game checks it
// at start; a file that passes is opened, and what the store writes back passes and reopens to
// the same keys and values.

#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/services/Prefs.h"

namespace {

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path file = fuzz::scratchDirectory("prefs") / "prefs.json";
    return file;
}

std::unique_ptr<services::Prefs> openWith(const std::string& bytes) {
    std::filesystem::remove_all(scratchFile().parent_path());
    std::filesystem::create_directories(scratchFile().parent_path());
    std::ofstream(scratchFile(), std::ios::binary) << bytes;
    auto prefs = services::Prefs::open(scratchFile());
    fuzz::check(prefs.has_value(), "a readable store file opens");
    return std::move(*prefs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    const std::string bytes = fuzz::text(data, size);
    if (!services::Prefs::check(bytes)) return 0;
    auto prefs = openWith(bytes);
    const std::string written = prefs->snapshot();
    fuzz::check(services::Prefs::check(written).has_value(), "what the store writes, it reads");
    auto again = openWith(written);
    fuzz::check(again->keys() == prefs->keys(), "the written store has the same keys");
    for (const auto& key : prefs->keys()) {
        fuzz::check(services::sameValue(*prefs->find(key), *again->find(key)), "the written store has the same values");
    }
    fuzz::check(again->snapshot() == written, "writing is stable");
    return 0;
}
