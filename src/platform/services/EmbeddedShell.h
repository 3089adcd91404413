#pragma once
// The shell the game carries inside: it answers as a channel's native shell would, offline, from
// a content file (content/shell/embedded.json). What it puts in front of the game — a rewarded
// video, an interstitial, the quit dialog, the privacy and more-games pages — is a ShellScreen
// that the window draws full-screen and the player answers with a ShellAction; headless runs
// answer it with the `shell-screen` script command.
//
// Rewarded video: a placeholder that counts down `videoSeconds` of real time, only while the
// application is active (paused or out of focus, the countdown holds). At zero the reward is sent
// once (`callMsg` with a non-empty text) and the screen waits to be closed; closed before zero, the
// video fails (`callFail`). A video request while a video is still counting down is ignored: the
// one on screen answers it. Whatever the player does meanwhile, one video sends one answer.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/services/NativeShell.h"

namespace services {

struct EmbeddedShellTexts {
    std::string video = "Video ad";
    std::string videoCountdown = "Reward in {0} s";  ///< {0}: whole seconds left
    std::string videoDone = "Reward granted";
    std::string interstitial = "Advertisement";
    std::string close = "Close";
    std::string quitTitle = "Quit the game?";
    std::string yes = "Yes";
    std::string no = "No";
    std::string privacyTitle = "Privacy policy";
    std::vector<std::string> privacy;
    std::string moreGamesTitle = "More games";
    std::vector<std::string> moreGames;
    std::string logout = "Logged out";
    std::string reward = "reward";  ///< the text of the `callMsg` that grants a reward
};

struct EmbeddedShellSettings {
    /// The channel configuration answered to "onChannelInfo": a JSON object as text.
    std::string channel = "{}";
    double videoSeconds = 5.0;       ///< real seconds a rewarded video lasts, 0…600
    double nativeAnswerChance = 0.3; ///< chance, 0…1, that a native-ad slot is answered with `nativeAd`
    std::string nativeAd = "{}";     ///< the sample native-ad message (JSON object as text)
    std::vector<std::string> bundlePaths;  ///< answered to "onAbPath"
    std::uint32_t seed = 1;          ///< of the native-ad draws, so runs repeat
    EmbeddedShellTexts texts;

    /// Largest settings file read.
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    /// Reads a settings text; every key is optional. Errors name the file and the key.
    static engine::Result<EmbeddedShellSettings> parse(std::string_view text, std::string_view file);
    static engine::Result<EmbeddedShellSettings> load(const std::filesystem::path& file);
};

/// What the embedded shell shows over the game.
struct ShellScreen {
    enum class Kind : std::uint8_t { None, Video, Interstitial, QuitDialog, Page };
    Kind kind = Kind::None;
    std::string title;
    std::vector<std::string> lines;  ///< a page's text; the video's countdown line
    double secondsLeft = 0.0;        ///< a video's countdown (real seconds)
    bool rewarded = false;           ///< a video watched to the end: the reward has been sent
    std::string slot;                ///< a video's or interstitial's parameter
    /// The buttons' texts: `close` for every screen but the quit dialog, which has `yes` and `no`.
    std::string close, yes, no;
};

enum class ShellAction : std::uint8_t { Close, Yes, No, Back };

class EmbeddedShell final : public NativeShell {
public:
    struct Hooks {
        std::function<void(const std::string&)> toast;  ///< a short message on screen
        std::function<void(const std::string&)> alert;  ///< a message the player acknowledges
        std::function<void()> quit;                      ///< the player said yes to quitting
    };

    EmbeddedShell(EmbeddedShellSettings settings, Hooks hooks);

    std::string_view kind() const override { return "embedded"; }
    void call(const ShellCall& call) override;
    void update(double realDelta, bool active, std::size_t max, std::vector<ShellMessage>& out) override;

    const ShellScreen& screen() const { return screen_; }
    bool showing() const { return screen_.kind != ShellScreen::Kind::None; }
    /// The player's answer to the screen: Close closes it (a video before its end fails), Yes and
    /// No answer the quit dialog, Back is No on the dialog and Close elsewhere. False when the
    /// screen has no such button (or nothing is shown).
    bool act(ShellAction action);

    const EmbeddedShellSettings& settings() const { return settings_; }

private:
    void show(ShellScreen screen);
    bool videoRunning() const { return screen_.kind == ShellScreen::Kind::Video && !screen_.rewarded; }
    void answer(std::string method, std::string argument, std::vector<std::string> list = {});
    void answerNative(const std::string& method);
    void updateCountdownLine();

    EmbeddedShellSettings settings_;
    Hooks hooks_;
    ShellScreen screen_;
    std::deque<ShellMessage> answers_;
    std::mt19937 random_;
};

/// `pattern` with "{0}" replaced by `value`.
std::string formatShellText(std::string_view pattern, std::string_view value);

}  // namespace services
