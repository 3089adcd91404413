// The native shells: the embedded one's answers and screens, the bridge's fallback, the scripted
// one over a child process (tests/platform/services/ShellPeer.cpp plays the shell), and the
// parsers of its command line and of its lines.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/services/ScriptedShell.h"
#include "platform/services/ShellBridge.h"
#include "support/HostileJson.h"

using services::EmbeddedShell;
using services::ShellAction;
using services::ShellCall;
using services::ShellMessage;
using Kind = services::ShellScreen::Kind;

namespace {

// The hooks capture `this`, so a Hooked must stay in place and outlive the shell that holds them.
// Copying or moving it would leave the hooks writing to the old object.
struct Hooked {
    std::vector<std::string> toasts, alerts;
    int quits = 0;
    // The hooks are given by position: toast, alert, quit. The first two have the same signature,
    // so swapping them would still compile and only mix up the two lists.
    EmbeddedShell::Hooks hooks() {
        return {[this](const std::string& t) { toasts.push_back(t); }, [this](const std::string& t) { alerts.push_back(t); },
                [this] { ++quits; }};
    }
};

// Plays `seconds` of frames at a fixed step, without real waiting, and gathers what the shell says
// over the whole span. With `active` false the same frames pass while the game is paused or out of
// focus.
std::vector<ShellMessage> run(services::NativeShell& shell, double seconds, double dt = 0.1, bool active = true) {
    std::vector<ShellMessage> out;
    // The slack of 1e-9 keeps the number of steps exact. Ten additions of 0.1 give slightly less
    // than 1.0, so a plain `t < seconds` would run an eleventh step and take 0.1 s too much off a
    // countdown.
    for (double t = 0; t < seconds - 1e-9; t += dt) shell.update(dt, active, 64, out);
    return out;
}

// Flattens messages to "method:argument" so that a whole exchange compares in one expectation. The
// `list` of a message is not shown, so an answer that carries a list looks the same as one with an
// empty argument.
std::vector<std::string> methods(const std::vector<ShellMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.method + ":" + m.argument);
    return out;
}

class EmbeddedShellTest : public ::testing::Test {
protected:
    // The settings are filled in before the shell is built from them. A test that needs other
    // settings has to build a shell of its own, as the one on native slots does.
    EmbeddedShellTest() {
        settings.videoSeconds = 2.0;
        settings.channel = R"({"channelName":"test"})";
        shell = std::make_unique<EmbeddedShell>(settings, hooked.hooks());
    }
    services::EmbeddedShellSettings settings;
    Hooked hooked;
    // Declared after `hooked`, so it is destroyed first: the hooks the shell holds point into
    // `hooked`.
    std::unique_ptr<EmbeddedShell> shell;
};

}  // namespace

// The reward comes from the countdown reaching its end, not from closing the screen. Of the 2 s,
// the first run leaves 1 s and the second ends it with one message; the later runs and the close
// must add nothing.
TEST_F(EmbeddedShellTest, AVideoWatchedToTheEndRewardsOnceAndWaitsToBeClosed) {
    shell->call({"TestADShowVideo", "BtFreeMode"});
    ASSERT_EQ(shell->screen().kind, Kind::Video);
    EXPECT_EQ(shell->screen().slot, "BtFreeMode");
    EXPECT_EQ(shell->screen().lines, (std::vector<std::string>{"Reward in 2 s"}));
    EXPECT_TRUE(run(*shell, 1.0).empty());
    EXPECT_EQ(shell->screen().lines, (std::vector<std::string>{"Reward in 1 s"}));
    EXPECT_EQ(methods(run(*shell, 1.0)), (std::vector<std::string>{"callMsg:reward"}));
    EXPECT_TRUE(shell->screen().rewarded);
    EXPECT_TRUE(run(*shell, 5.0).empty());  // it stays up, answered
    EXPECT_TRUE(shell->act(ShellAction::Close));
    EXPECT_FALSE(shell->showing());
    EXPECT_TRUE(run(*shell, 1.0).empty());
}

TEST_F(EmbeddedShellTest, AVideoClosedEarlyFailsOnceWhateverComesBefore) {
    shell->call({"ADShowVideo", ""});
    run(*shell, 0.5);
    // Ten inactive seconds are far more than the 1.5 s left, so a countdown that ran on while
    // paused would finish here and reward the player.
    run(*shell, 10.0, 0.1, false);  // paused or out of focus: the countdown holds
    // Compared with a tolerance because five steps of 0.1 taken from 2.0 need not give exactly 1.5
    // in floating point.
    EXPECT_NEAR(shell->screen().secondsLeft, 1.5, 1e-6);
    shell->call({"ADShowVideo", "again"});  // asked again while it runs: the same video answers
    // The slot is still the empty one of the first request, which shows that the second request
    // did not restart or relabel the video.
    EXPECT_EQ(shell->screen().slot, "");
    shell->call({"ADInterstitial", ""});    // nothing covers a running video
    EXPECT_EQ(shell->screen().kind, Kind::Video);
    // The result of `act` says whether the screen took the action. A video has no question to
    // answer, so Yes is refused and the video goes on.
    EXPECT_FALSE(shell->act(ShellAction::Yes));
    EXPECT_TRUE(shell->act(ShellAction::Back));  // the back key closes it
    // Back has already closed the video, so a second close finds nothing to act on. That is why
    // the five seconds that follow bring one failure and not two.
    EXPECT_FALSE(shell->act(ShellAction::Close));
    EXPECT_EQ(methods(run(*shell, 5.0)), (std::vector<std::string>{"callFail:closed before the end"}));
}

TEST_F(EmbeddedShellTest, ScreensDialogsAndMessages) {
    shell->call({"TestADInterstitial", ""});
    EXPECT_EQ(shell->screen().kind, Kind::Interstitial);
    EXPECT_TRUE(shell->act(ShellAction::Close));
    shell->call({"ADShowQuit", ""});
    EXPECT_EQ(shell->screen().kind, Kind::QuitDialog);
    // The quit dialog wants an answer: Close is refused and leaves it up, so the No that follows
    // still has a dialog to act on.
    EXPECT_FALSE(shell->act(ShellAction::Close));
    EXPECT_TRUE(shell->act(ShellAction::No));
    EXPECT_EQ(hooked.quits, 0);
    shell->call({"ADShowQuit", ""});
    EXPECT_TRUE(shell->act(ShellAction::Yes));
    // The count goes from 0 to 1 across the two dialogs, so No must leave the quit hook alone and
    // Yes must call it once.
    EXPECT_EQ(hooked.quits, 1);
    shell->call({"YinSiZhengCe", ""});
    EXPECT_EQ(shell->screen().title, "Privacy policy");
    shell->call({"ADShowMoreExciting", ""});  // replaces the page
    EXPECT_EQ(shell->screen().title, "More games");
    EXPECT_TRUE(shell->act(ShellAction::Back));
    shell->call({"ADShowTost", "数据已清除"});
    shell->call({"ADShowAlert", "广告获取错误！"});
    shell->call({"onLogout", ""});
    // A logout has no screen here: it reaches the player through the toast hook, after the toast
    // the game asked for itself.
    EXPECT_EQ(hooked.toasts, (std::vector<std::string>{"数据已清除", "Logged out"}));
    EXPECT_EQ(hooked.alerts, (std::vector<std::string>{"广告获取错误！"}));
    shell->call({"onChannelInfo", ""});
    // Asked twice on purpose: two equal requests must get two answers, since the bridge counts
    // requests against answers when it falls back.
    shell->call({"onChannelInfo", ""});
    shell->call({"onAbPath", ""});
    EXPECT_EQ(methods(run(*shell, 0.1)),
              (std::vector<std::string>{R"(callChannel:{"channelName":"test"})", R"(callChannel:{"channelName":"test"})", "callAbPath:"}));
}

TEST_F(EmbeddedShellTest, NativeSlotsAreAnsweredAsOftenAsTheChanceSays) {
    // A chance of 0 or 1 must be exact. At 0.3, 200 calls give 60 answers on average with a
    // standard deviation of about 6.5, so 40 to 80 leaves three deviations on either side.
    for (const auto& [chance, low, high] : {std::tuple{0.0, 0, 0}, {1.0, 200, 200}, {0.3, 40, 80}}) {
        settings.nativeAnswerChance = chance;
        // A new shell for each chance, built after the setting has changed. Its hooks are empty,
        // which will do because native slots answer with messages and not through a hook.
        EmbeddedShell s(settings, {});
        for (int i = 0; i < 200; ++i) s.call({"ADShowNative", "105"});
        std::vector<ShellMessage> out;
        // No time passes in this update, so the answers must be due at once. The limit of 1000 is
        // above the 200 calls, so a batch limit cannot hide missing or surplus answers.
        s.update(0.0, true, 1000, out);
        EXPECT_GE(static_cast<int>(out.size()), low) << chance;
        EXPECT_LE(static_cast<int>(out.size()), high) << chance;
        for (const auto& m : out) EXPECT_EQ(m.method, "callNaviteData");
    }
}

TEST(EmbeddedShellSettings, TheShippedFileLoadsAndSetsEveryChannelFlag) {
    auto loaded = services::EmbeddedShellSettings::load(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "shell" / "embedded.json");
    ASSERT_TRUE(loaded) << loaded.error();
    // The settings keep the channel as JSON text, the form in which it is sent to the game, so it
    // is parsed again here to look at its keys.
    const auto channel = nlohmann::json::parse(loaded->channel);
    for (const char* key : {"channelName", "mail", "moreGames", "ysclBtn", "showMail", "showAdIcon", "showExit", "showLogout", "platform"}) {
        EXPECT_TRUE(channel.contains(key)) << key;
    }
    // A missing "code" reads as 0 and fails the comparison with both numbers shown, where a direct
    // lookup would throw or stop the test.
    EXPECT_EQ(nlohmann::json::parse(loaded->nativeAd).value("code", 0), 200);
    EXPECT_FALSE(loaded->texts.reward.empty());
}

TEST(EmbeddedShellSettings, BadSettingsAreRefusedNamingTheKey) {
    // Pairs of a settings text and a piece its error must contain. The piece is searched for
    // anywhere in the message, so the wording around it may change, but the key at fault must stay
    // named.
    const std::pair<const char*, const char*> cases[] = {
        {"[]", "must be a JSON object"},
        {R"({"channel":"test"})", "\"channel\" must be an object"},
        {R"({"videoSeconds":-1})", "\"videoSeconds\" must be a number from 0 to 600"},
        {R"({"nativeAnswerChance":2})", "\"nativeAnswerChance\""},
        {R"({"texts":{"close":5}})", "\"close\" must be a text"},
        {R"({"texts":{"privacy":["a",1]}})", "\"privacy\" must be a list of texts"},
        {R"({"texts":{"reward":""}})", "\"texts.reward\""},
        {"{", "not valid JSON"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = services::EmbeddedShellSettings::parse(text, "embedded.json");
        ASSERT_FALSE(parsed) << text;
        EXPECT_NE(parsed.error().message.find(message), std::string::npos) << parsed.error().message;
    }
    // The brackets balance, so this is well-formed JSON nested 500 deep. It has to come back as an
    // error and not use up the stack.
    const std::string deep = std::string(500, '[') + std::string(500, ']');
    EXPECT_FALSE(services::EmbeddedShellSettings::parse(deep, "deep.json"));
}

// ----- the bridge -----

TEST(ShellBridge, KeepsEveryCallDeliversAtMostABatchPerFrameAndFallsBackWhenTheShellGoes) {
    // The bridge takes ownership through the unique_ptr. The raw pointer is kept to queue answers
    // and to declare the shell gone, and is not touched again once the fallback has taken over.
    auto* first = new services::RecordingShell();
    services::RecordingShell* fallback = nullptr;
    // The factory notes the shell it makes, so `fallback` stays null until the bridge asks for
    // one. That makes it visible both that the fallback was built and what it was asked.
    services::ShellBridge bridge(std::unique_ptr<services::NativeShell>(first), [&] {
        auto made = std::make_unique<services::RecordingShell>();
        fallback = made.get();
        return made;
    });
    std::vector<ShellMessage> heard;
    bridge.setReceiver([&](const ShellMessage& m) { heard.push_back(m); });
    // 100 answers have to take two frames: the first delivers exactly the cap and the second the
    // rest. This adds up only while the cap lies between 50 and 100, so changing the constant
    // beyond that means changing this count.
    for (int i = 0; i < 100; ++i) first->answer("callMsg", std::to_string(i));
    bridge.update(0.016, true);
    EXPECT_EQ(heard.size(), services::ShellBridge::kMaxCallbacksPerFrame);
    bridge.update(0.016, true);
    EXPECT_EQ(heard.size(), 100u);
    // Two channel requests and a video, one channel request answered, then the shell goes.
    bridge.call("onChannelInfo", "");
    bridge.call("onChannelInfo", "");
    bridge.call("TestADShowVideo", "BtFreeMode");
    // One answer for two equal requests leaves one owed. The bridge has to work that out by
    // counting, since the answer does not say which request it belongs to.
    first->answer("callChannel", "{}");
    first->gone = true;
    heard.clear();
    bridge.update(0.016, true);
    ASSERT_TRUE(bridge.fellBack());
    ASSERT_NE(fallback, nullptr);
    // Only the owed channel request is asked again. The video is not replayed on the fallback; it
    // fails with the shell-gone text, so the game is not left waiting for a reward.
    EXPECT_EQ(fallback->calls, (std::vector<ShellCall>{{"onChannelInfo", ""}}));  // the one left unanswered
    EXPECT_EQ(methods(heard), (std::vector<std::string>{"callChannel:{}", std::string("callFail:") + services::ShellBridge::kShellGoneText}));
    // The three calls made above and the one repeated to the fallback make four.
    EXPECT_EQ(bridge.calls().size(), 4u);
}

TEST(ShellBridge, AFloodBeforeTheReceiverIsThereIsSaidOnceNotOnceACallback) {
    auto capture = std::make_shared<engine::CaptureSink>();
    engine::Log::get().addSink(capture);
    auto* shell = new services::RecordingShell();
    // No factory is given, so this bridge has no fallback. The shell stays alive throughout and
    // none is needed.
    services::ShellBridge bridge(std::unique_ptr<services::NativeShell>(shell), nullptr);
    for (int i = 0; i < 500; ++i) shell->answer("callMsg", std::to_string(i));
    // Ten frames are enough to drain 500 callbacks as long as the cap per frame is at least 50.
    // With a lower cap some would still be queued when the receiver arrives, and would be heard.
    for (int frame = 0; frame < 10; ++frame) bridge.update(0.016, true);
    std::vector<ShellMessage> heard;
    bridge.setReceiver([&](const ShellMessage& m) { heard.push_back(m); });
    shell->answer("callMsg", "heard");
    bridge.update(0.016, true);
    // The log is shared by the whole process, so the sink is taken out before the checks;
    // otherwise entries of later tests would land in it too.
    engine::Log::get().removeSink(capture);
    EXPECT_EQ(methods(heard), std::vector<std::string>{"callMsg:heard"});
    // The first dropped callback is warned about at once, and the other 499 are summed up in one
    // line after a receiver is there. With the total of two entries checked below, a warning for
    // each callback would fail.
    EXPECT_EQ(capture->count("but no receiver is there to hear it", engine::LogLevel::Warning), 1u);
    EXPECT_EQ(capture->count("499 more callbacks of the native shell came while no receiver was there; they were dropped",
                             engine::LogLevel::Warning),
              1u);
    EXPECT_EQ(capture->entries().size(), 2u);
}

// ----- the scripted shell -----

namespace {

// Builds the command line of the child: the peer program, then the words that choose how it
// behaves. The label takes the first of them, which is why log lines below speak of 'peer
// garbage'.
services::ScriptedShellSettings peer(std::vector<std::string> args) {
    services::ScriptedShellSettings s;
    s.argv = {DRIVESIM_SHELL_PEER};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.label = "peer " + (args.empty() ? std::string() : args.front());
    return s;
}

/// Updates until `done` holds or five seconds pass; returns what the shell answered.
template <class Done>
std::vector<ShellMessage> pump(services::NativeShell& shell, Done done, std::size_t max = 64) {
    std::vector<ShellMessage> out;
    // Real time matters here because a child process has to run. On a time-out the loop just ends
    // and returns what has come, so each caller must check the result itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done(out) && std::chrono::steady_clock::now() < deadline) {
        shell.update(0.016, true, max, out);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
}

// The sink is put in and taken out by SetUp and TearDown, not by the test bodies, so a failed
// ASSERT that leaves a test early cannot leave it in the shared log.
class ScriptedShellTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::get().addSink(capture); }
    void TearDown() override { engine::Log::get().removeSink(capture); }
    std::shared_ptr<engine::CaptureSink> capture = std::make_shared<engine::CaptureSink>();
};

}  // namespace

TEST_F(ScriptedShellTest, CallsGoOutAsLinesAndCallbacksComeBackInOrder) {
    auto shell = services::ScriptedShell::start(peer({"answer"}));
    ASSERT_TRUE(shell) << shell.error();
    (*shell)->call({"onChannelInfo", ""});
    (*shell)->call({"TestADShowVideo", "BtFreeMode"});
    (*shell)->call({"ADShowNative", "105"});
    const auto out = pump(**shell, [](const auto& o) { return o.size() >= 3; });
    EXPECT_EQ(methods(out), (std::vector<std::string>{R"(callChannel:{"channelName":"test","showLogout":true})", "callMsg:ok",
                                                      "callMsg:ADShowNative"}));
    EXPECT_TRUE((*shell)->alive());
}

TEST_F(ScriptedShellTest, AShellThatDiesMidRequestFailsTheVideoAndTheEmbeddedAnswersTakeOver) {
    auto started = services::ScriptedShell::start(peer({"die-on-video"}));
    ASSERT_TRUE(started) << started.error();
    // The factory below captures these settings by reference and runs only when the scripted shell
    // has gone, so they are declared before the bridge and outlive it.
    services::EmbeddedShellSettings embedded;
    // A name other than the peer's "test" shows in the expected messages which of the two shells
    // gave an answer.
    embedded.channel = R"({"channelName":"oppo"})";
    services::ShellBridge bridge(std::move(*started), [&] { return std::make_unique<EmbeddedShell>(embedded, EmbeddedShell::Hooks{}); });
    std::vector<ShellMessage> heard;
    bridge.setReceiver([&](const ShellMessage& m) { heard.push_back(m); });
    bridge.call("onChannelInfo", "");
    bridge.call("TestADShowVideo", "BtFreeMode");
    bridge.call("onChannelInfo", "");  // never read: the shell is gone by then
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!bridge.fellBack() && std::chrono::steady_clock::now() < deadline) {
        bridge.update(0.016, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(bridge.fellBack());
    EXPECT_EQ(bridge.shell().kind(), "embedded");
    // One more frame after the fallback, so that the embedded shell's answer to the repeated
    // request can reach the receiver.
    bridge.update(0.016, true);
    // The first request was answered by the scripted shell; the second is asked again of the
    // embedded one; the video fails at once.
    EXPECT_EQ(methods(heard), (std::vector<std::string>{R"(callChannel:{"channelName":"test","showLogout":true})",
                                                        std::string("callFail:") + services::ShellBridge::kShellGoneText,
                                                        R"(callChannel:{"channelName":"oppo"})"}));
    EXPECT_TRUE(capture->contains("The scripted native shell has gone (it exited with status 3); the embedded shell answers from now on"));
}

TEST_F(ScriptedShellTest, GarbageIsLoggedWithItsLineAndSkippedOverlongLinesToo) {
    auto shell = services::ScriptedShell::start(peer({"garbage"}));
    ASSERT_TRUE(shell) << shell.error();
    const auto out = pump(**shell, [](const auto& o) { return o.size() >= 2; });
    EXPECT_EQ(methods(out), (std::vector<std::string>{"callMsg:after garbage", "callFail:last"}));
    // The line numbers in the log count refused and skipped lines too: the overlong line is number
    // 4, and the later refusals are 6 and 7. The two good callbacks between and after them still
    // arrive.
    EXPECT_TRUE(capture->contains("Scripted shell 'peer garbage': line 1 is not a callback (it is not JSON): hello"));
    EXPECT_TRUE(capture->contains("line 2 is not a callback (\"method\" is not a text)"));
    EXPECT_TRUE(capture->contains("line 3 is not a callback (it is not a JSON object)"));
    EXPECT_TRUE(capture->contains("line 4 is longer than 65536 bytes; it is skipped"));
    EXPECT_TRUE(capture->contains("line 6 is not a callback (it has an unknown key \"extra\")"));
    EXPECT_TRUE(capture->contains("line 7 is not a callback (\"method\" is not a method name"));
    EXPECT_TRUE((*shell)->alive());
}

TEST_F(ScriptedShellTest, AFloodWaitsInABoundedQueueAndArrivesWholeInOrder) {
    auto settings = peer({"flood", "20000"});
    // The queue holds far fewer than the 20000 callbacks sent, so the peer must be held back while
    // the game catches up. Dropping what does not fit would fail the count below.
    settings.maxQueuedCallbacks = 256;
    auto shell = services::ScriptedShell::start(settings);
    ASSERT_TRUE(shell) << shell.error();
    std::vector<ShellMessage> out;
    std::size_t biggestBatch = 0;
    // This test has its own deadline and not that of `pump`: at 64 a frame, 20000 callbacks need
    // at least 313 updates.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out.size() < 20000 && std::chrono::steady_clock::now() < deadline) {
        const std::size_t before = out.size();
        (*shell)->update(0.016, true, 64, out);
        biggestBatch = std::max(biggestBatch, out.size() - before);
    }
    ASSERT_EQ(out.size(), 20000u);
    EXPECT_LE(biggestBatch, 64u);
    // Each argument is its own index, so a lost or swapped callback shifts what follows. Looking
    // at every 997th, from 0 to 19940, finds such a shift without 20000 checks.
    for (std::size_t i = 0; i < out.size(); i += 997) EXPECT_EQ(out[i].argument, std::to_string(i));
}

TEST_F(ScriptedShellTest, AShellThatStopsReadingIsGoneAfterTheStallTime) {
    auto settings = peer({"stall"});
    settings.stallSeconds = 0.3;
    auto shell = services::ScriptedShell::start(settings);
    ASSERT_TRUE(shell) << shell.error();
    // 64 calls of 4096 bytes come to 262144 bytes of argument alone, while a Linux pipe holds
    // 65536 by default, so part of the calls has to wait on the game's side.
    const std::string big(4096, 'p');
    for (int i = 0; i < 64; ++i) (*shell)->call({"ADShowNative", big});  // more than a pipe holds
    pump(**shell, [&](const auto&) { return !(*shell)->alive(); });
    EXPECT_FALSE((*shell)->alive());
    EXPECT_NE((*shell)->goneReason().find("left a call unread for more than 0.3 s"), std::string::npos) << (*shell)->goneReason();
    (*shell)->call({"ADShowNative", "after"});  // dropped, never blocking

    // One short call fits in the pipe, so no write ever blocks: left unread, it counts the same.
    auto quiet = services::ScriptedShell::start(settings);
    ASSERT_TRUE(quiet) << quiet.error();
    (*quiet)->call({"TestADShowVideo", "BtFreeMode"});
    pump(**quiet, [&](const auto&) { return !(*quiet)->alive(); });
    EXPECT_FALSE((*quiet)->alive());
    EXPECT_NE((*quiet)->goneReason().find("left a call unread for more than 0.3 s"), std::string::npos) << (*quiet)->goneReason();
}

TEST_F(ScriptedShellTest, AShellThatTakesItsTimeOverEachCallIsNotTakenForStalled) {
    auto settings = peer({"slow"});
    // The same limit as in the stall test, but the calls here spread over a second, more than
    // three times as long. A stall clock that did not start afresh when the shell reads would give
    // up on it.
    settings.stallSeconds = 0.3;
    auto shell = services::ScriptedShell::start(settings);
    ASSERT_TRUE(shell) << shell.error();
    // A call every 100 ms for a second, to a shell that takes 50 ms over each: calls wait in the
    // pipe now and then, but none for the stall time.
    std::vector<ShellMessage> out;
    for (int i = 0; i < 10; ++i) {
        (*shell)->call({"ADShowNative", std::to_string(i)});
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < next) {
            (*shell)->update(0.016, true, 64, out);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // `pump` gathers into a vector of its own, so the condition adds what the loop above has
    // already received.
    const auto rest = pump(**shell, [&](const auto& o) { return out.size() + o.size() >= 10; });
    EXPECT_TRUE((*shell)->alive()) << (*shell)->goneReason();
    EXPECT_EQ(out.size() + rest.size(), 10u);
}

TEST_F(ScriptedShellTest, AShellThatExitsOrCannotStartIsReportedAsSuch) {
    auto shell = services::ScriptedShell::start(peer({"exit-now"}));
    ASSERT_TRUE(shell) << shell.error();
    pump(**shell, [&](const auto&) { return !(*shell)->alive(); });
    // The child did start, so `start` succeeds and the exit shows only later, through `alive` and
    // the reason. A program that cannot be run, as below, fails in `start` itself.
    EXPECT_EQ((*shell)->goneReason(), "it exited with status 5");
    auto missing = services::ScriptedShell::start({{"/no/such/shell-program"}, "", 65536, 1024, 1024, 5.0});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "cannot start the scripted shell '/no/such/shell-program': No such file or directory");
}

// ----- the parsers -----

TEST(ShellCommandLine, SplitsIntoWordsWithoutAShell) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(*services::splitShellCommand("python3 tools/shell.py --slow"), (Words{"python3", "tools/shell.py", "--slow"}));
    // Runs of blanks and tabs separate words, single quotes keep the blank in `b c`, an escaped
    // quote inside double quotes stays a quote, and a backslash before a blank joins `f g` into
    // one word.
    EXPECT_EQ(*services::splitShellCommand("  a\t'b c'  \"d \\\"e\\\"\" f\\ g "), (Words{"a", "b c", "d \"e\"", "f g"}));
    EXPECT_EQ(*services::splitShellCommand("echo $HOME;rm -rf x"), (Words{"echo", "$HOME;rm", "-rf", "x"}));  // no expansion
    // Quotes with nothing between them make one empty word, unlike a blank command, which is
    // refused below because it names no program.
    EXPECT_EQ(*services::splitShellCommand("''"), (Words{""}));
    for (const char* bad : {"", "   ", "'open", "\"open", "trailing\\", "a\nb"}) {
        EXPECT_FALSE(services::splitShellCommand(bad)) << bad;
    }
}

TEST(ShellLines, CallbackLinesAreReadStrictlyWithinTheirLimits) {
    auto ok = services::parseShellLine(R"({"method":"callAbPath","argument":["a","b"]})");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->list, (std::vector<std::string>{"a", "b"}));
    // An argument that is an object comes back as compact JSON text in `argument`, whereas an
    // array of texts fills `list`.
    EXPECT_EQ(services::parseShellLine(R"({"method":"callChannel","argument":{"mail":"m"}})")->argument, R"({"mail":"m"})");
    EXPECT_EQ(services::parseShellLine(R"({"method":"hideNavite"})")->argument, "");
    const std::pair<std::string, const char*> bad[] = {
        {"", "not JSON"},
        {R"({"argument":"x"})", "no \"method\""},
        {R"({"method":""})", "empty"},
        {R"({"method":")" + std::string(65, 'm') + R"("})", "longer than 64"},
        {R"({"method":"a.b"})", "not a method name"},
        {R"({"method":"m","argument":5})", "not a text"},
        {R"({"method":"m","argument":["a",1]})", "holds something other than texts"},
        {R"({"method":"m","argument":[[[["x"]]]]})", "nests deeper"},
        {std::string(100000, '{'), "nests deeper"},
    };
    for (const auto& [line, why] : bad) {
        auto parsed = services::parseShellLine(line);
        ASSERT_FALSE(parsed) << line.substr(0, 60);
        EXPECT_NE(parsed.error().message.find(why), std::string::npos) << parsed.error().message;
    }
    // Hostile variants: each one is read or refused, never more.
    const nlohmann::json sample = {{"method", "callAbPath"}, {"argument", {"a", "b"}}};
    std::size_t variants = hostile::forEachMutatedText(sample.dump(), hostile::rounds(500), 7, [](const std::string& text, const std::string&) {
        (void)services::parseShellLine(text);
    });
    variants += hostile::forEachWrongType(sample, 8, [](const nlohmann::json& doc, const std::string&) { (void)services::parseShellLine(doc.dump()); });
    EXPECT_GT(variants, 1000u);
}

TEST(ShellLines, ACallLineRoundTripsAsJsonOnOneLine) {
    const std::string line = services::shellCallLine({"ADShowTost", "数据\n已清除 \"x\""});
    EXPECT_EQ(line.back(), '\n');
    // The first line feed must be the last character. One inside the parameter has to be escaped,
    // or the shell would read the call as two broken lines.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    const auto doc = nlohmann::json::parse(line);
    EXPECT_EQ(doc["parameter"], "数据\n已清除 \"x\"");
    // A call without a parameter is sent as null, so the shell can tell it from one whose
    // parameter is an empty text.
    EXPECT_TRUE(nlohmann::json::parse(services::shellCallLine({"ADShowQuit", std::nullopt}))["parameter"].is_null());
}
