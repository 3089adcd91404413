// A scripted native shell for the tests: reads calls on stdin, writes callbacks on stdout.
//   answer        a video gets callMsg "ok", onChannelInfo gets callChannel, anything else
//                 callMsg with the method's name
//   die-on-video  answers like `answer` until a video request, then exits with status 3
//   garbage       bad lines, a good one, an overlong one, a good one; then waits for its input to end
//   flood N       N good lines at once, then waits
//   stall         never reads its input
//   slow          answers like `answer`, taking 50 ms over each line
//   exit-now      exits with status 5

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {
void say(const std::string& method, const std::string& argument) {
    std::cout << R"({"method":")" << method << R"(","argument":")" << argument << "\"}\n" << std::flush;
}
std::string methodOf(const std::string& line) {
    const auto start = line.find(R"("method":")");
    if (start == std::string::npos) return "";
    const auto from = start + 10;
    return line.substr(from, line.find('"', from) - from);
}
void drain() {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}
}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "answer";
    if (mode == "exit-now") return 5;
    if (mode == "stall") {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        return 0;
    }
    if (mode == "garbage") {
        std::cout << "hello\n" << "{\"method\":5}\n" << "[1,2]\n" << std::string(100000, 'x') << "\n";
        say("callMsg", "after garbage");
        std::cout << R"({"method":"callMsg","argument":"ok","extra":1})" << "\n" << R"({"method":"drop tables"})" << "\n";
        say("callFail", "last");
        drain();
        return 0;
    }
    if (mode == "flood") {
        const long count = argc > 2 ? std::atol(argv[2]) : 1000;
        for (long i = 0; i < count; ++i) say("callMsg", std::to_string(i));
        drain();
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (mode == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string method = methodOf(line);
        if (method == "ADShowVideo" || method == "TestADShowVideo") {
            if (mode == "die-on-video") return 3;
            say("callMsg", "ok");
        } else if (method == "onChannelInfo") {
            std::cout << R"({"method":"callChannel","argument":{"channelName":"test","showLogout":true}})" << "\n" << std::flush;
        } else {
            say("callMsg", method);
        }
    }
    return 0;
}
