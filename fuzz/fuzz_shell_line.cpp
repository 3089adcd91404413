// The scripted shell's output lines (one JSON callback per line) and its command line (--shell
// "COMMAND ARGS"): parsed as the shell reader and the start-up parse them.

#include <string_view>

#include "FuzzSupport.h"
#include "platform/services/ScriptedShell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    const std::string text = fuzz::text(data, size);
    auto message = services::parseShellLine(text);
    if (message) {
        fuzz::check(!message->method.empty() && message->method.size() <= services::kMaxShellMethodBytes,
                    "an accepted callback names a method of bounded length");
    }
    auto words = services::splitShellCommand(text);
    if (words) fuzz::check(!words->empty(), "an accepted command has words");
    return 0;
}
