// The log's sinks: the console shows the messages' colour markup as terminal colour on a terminal
// and strips it elsewhere; the file and the capture keep the exact text.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"

namespace {

struct MarkupCase {
    const char* text;
    const char* ansi;      ///< on a terminal
    const char* stripped;  ///< anywhere else
};

class LogMarkup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(LogMarkup, IsShownAsTerminalColourOrStripped) {
    EXPECT_EQ(engine::renderLogMarkup(GetParam().text, true), GetParam().ansi);
    EXPECT_EQ(engine::renderLogMarkup(GetParam().text, false), GetParam().stripped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogMarkup,
    ::testing::Values(
        // The manager accessor's messages: the usual green, the terminal's own.
        MarkupCase{"<color=green>[Singleton]</color> Using instance already created: Managers",
                   "\x1b[32m[Singleton]\x1b[0m Using instance already created: Managers",
                   "[Singleton] Using instance already created: Managers"},
        // The channel bridge's hex colours, as 24-bit colour.
        MarkupCase{"<color=#005aff> == Cell: a </color>", "\x1b[38;2;0;90;255m == Cell: a \x1b[0m", " == Cell: a "},
        MarkupCase{"<color=#fbff00>x</color>", "\x1b[38;2;251;255;0mx\x1b[0m", "x"},
        MarkupCase{"<color=#0f08>x</color> <color=#FF000080>y</color>", "\x1b[38;2;0;255;0mx\x1b[0m \x1b[38;2;255;0;0my\x1b[0m", "x y"},
        MarkupCase{"<color=\"Red\">hot</color>", "\x1b[91mhot\x1b[0m", "hot"},
        // Nested runs return to the outer colour.
        MarkupCase{"<color=red>a<color=blue>b</color>c</color>d", "\x1b[91ma\x1b[94mb\x1b[0;91mc\x1b[0md", "abcd"},
        // Unknown colours are stripped and leave the colour as it was.
        MarkupCase{"<color=chartreuse>x</color> y", "x y", "x y"},
        MarkupCase{"<color=green>a<color=#12345>b</color>c</color>", "\x1b[32mabc\x1b[0m", "abc"},
        // Markup that does not pair up is printed as is.
        MarkupCase{"<color=green>never closed", "<color=green>never closed", "<color=green>never closed"},
        MarkupCase{"closed</color> only", "closed</color> only", "closed</color> only"},
        MarkupCase{"<color=>x</color>", "<color=>x</color>", "<color=>x</color>"},
        MarkupCase{"<color=red>a</color></color>", "<color=red>a</color></color>", "<color=red>a</color></color>"},
        MarkupCase{"<color=red", "<color=red", "<color=red"},
        // Text that only looks like markup.
        MarkupCase{"a < b > c <b>bold</b>", "a < b > c <b>bold</b>", "a < b > c <b>bold</b>"},
        MarkupCase{"", "", ""}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST(LogSinks, TheFileAndTheCaptureKeepTheExactText) {
    const std::string text = "<color=green>[Singleton]</color> Instance 'X' already destroyed";
    const auto path = std::filesystem::temp_directory_path() / ("drivesim-log-" + std::to_string(::getpid()) + ".txt");
    auto file = std::make_shared<engine::FileSink>(path.string());
    auto capture = std::make_shared<engine::CaptureSink>();
    auto& log = engine::Log::get();
    log.addSink(file);
    log.addSink(capture);
    log.warning(text);
    log.removeSink(file);
    log.removeSink(capture);
    file.reset();
    ASSERT_EQ(capture->entries().size(), 1u);
    EXPECT_EQ(capture->entries()[0].text, text);
    std::ifstream in(path);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_NE(written.str().find("warning " + text + "\n"), std::string::npos) << written.str();
    std::filesystem::remove(path);
}

/// Points stdout at `fd` while it lives.
class StdoutTo {
public:
    explicit StdoutTo(int fd) {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(fd, STDOUT_FILENO);
    }
    ~StdoutTo() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    StdoutTo(const StdoutTo&) = delete;
    StdoutTo& operator=(const StdoutTo&) = delete;

private:
    int saved_ = -1;
};

std::string readAvailable(int fd) {
    std::string out;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

const engine::LogEntry kGreen{engine::LogLevel::Info, "<color=green>[Singleton]</color> ok", "", 0};

TEST(ConsoleSink, ColoursATerminal) {
    ::unsetenv("NO_COLOR");
    ::setenv("TERM", "xterm", 1);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    {
        StdoutTo redirect(terminal);
        engine::ConsoleSink(engine::LogLevel::Info).write(kGreen);
        ::setenv("NO_COLOR", "1", 1);  // the usual way to ask for none
        engine::ConsoleSink(engine::LogLevel::Info).write(kGreen);
        ::unsetenv("NO_COLOR");
    }
    ::close(terminal);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    const std::string shown = readAvailable(master);
    ::close(master);
    // The terminal turns each \n into \r\n.
    EXPECT_EQ(shown, "[info] \x1b[32m[Singleton]\x1b[0m ok\r\n[info] [Singleton] ok\r\n");
}

TEST(ConsoleSink, StripsTheMarkupElsewhere) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    {
        StdoutTo redirect(pipeEnds[1]);
        engine::ConsoleSink(engine::LogLevel::Info).write(kGreen);
        engine::ConsoleSink(engine::LogLevel::Info, engine::ConsoleColour::Always).write(kGreen);
    }
    ::close(pipeEnds[1]);
    EXPECT_EQ(readAvailable(pipeEnds[0]), "[info] [Singleton] ok\n[info] \x1b[32m[Singleton]\x1b[0m ok\n");
    ::close(pipeEnds[0]);
}

TEST(ConsoleSink, NamesTheContextAfterTheText) {
    const engine::LogEntry entry{engine::LogLevel::Warning, "<color=green>[Singleton]</color> x", "Managers", 3};
    EXPECT_EQ(engine::ConsoleSink::format(entry, false), "[warning] [Singleton] x (Managers)");
}

}  // namespace

TEST(LogSinks, ALimitedCaptureKeepsAtLeastTheLastEntries) {
    engine::CaptureSink capture(3);
    for (int i = 1; i <= 10; ++i) capture.write({engine::LogLevel::Info, "entry " + std::to_string(i), "", i});
    const auto& kept = capture.entries();
    ASSERT_GE(kept.size(), 3u);
    ASSERT_LT(kept.size(), 6u);
    EXPECT_EQ(capture.dropped() + kept.size(), 10u);
    EXPECT_EQ(kept.back().text, "entry 10");
    EXPECT_EQ(kept[kept.size() - 3].text, "entry 8");
    EXPECT_EQ(capture.count("entry 1"), 1u);  // "entry 10": the first entry has gone
    // Unlimited by default: tests read every entry.
    engine::CaptureSink all;
    for (int i = 0; i < 1000; ++i) all.write({engine::LogLevel::Info, "x", "", i});
    EXPECT_EQ(all.entries().size(), 1000u);
    EXPECT_EQ(all.dropped(), 0u);
}
