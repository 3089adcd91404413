// The native-ad content the shell sends (callNaviteData, callIconNaviteData): a record that parses
// is written back as JSON that parses to the same record.

#include "FuzzSupport.h"
#include "publisher/VluNaviteAdData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    auto ad = VluNaviteAdData::Parse(fuzz::text(data, size));
    if (!ad) return 0;
    fuzz::check(ad->adList.size() <= VluNaviteAdData::kMaxListItems, "at most kMaxListItems ads are kept");
    const std::string written = ad->ToJson();
    auto again = VluNaviteAdData::Parse(written);
    fuzz::check(again.has_value(), "a record's own JSON parses");
    fuzz::check(again->ToJson() == written, "writing is stable");
    return 0;
}
