// The headless runner's scripts (--script FILE): parsed with every command a run knows. A script
// is accepted or refused with a message that names its line and is text the report can carry.

#include "FuzzSupport.h"
#include "headless/Script.h"
#include "headless/ScriptRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    static ScriptRun run({});
    auto script = Script::parse(fuzz::text(data, size), "fuzz.txt", run.commands());
    if (script) return 0;
    const std::string& error = script.error().message;
    fuzz::check(error.rfind("fuzz.txt", 0) == 0, "a refusal names the script");
    std::size_t bad = 0;
    fuzz::check(isScriptText(error, bad), "a refusal is text the report can carry");
    return 0;
}
