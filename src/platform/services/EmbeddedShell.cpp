/*
 * Answers the game's shell calls locally, from settings read out of a JSON text. Calls come in
 * through `call`, which either replaces the one current screen, runs a hook at once, or queues a
 * message. Queued messages leave only through `update`, which also advances the video countdown
 * and queues its reward, so a caller must keep calling it to get any answer. `act` applies the
 * player's choice to the same screen and may queue a failure. Settings are checked once in
 * `parse`, and the rest of the code relies on their ranges.
 */
#include "platform/services/EmbeddedShell.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"

namespace services {

namespace {
/// "reportAdShow", "reportAdClick", "startDownload", "reportAdclose" and their "icon_" forms.
bool isNativeAdReport(std::string_view m) {
    // Only one prefix is removed, so "icon_reportAdShow" matches as "reportAdShow". A name shorter
    // than five characters is fine, because `substr` stops at its end.
    if (m.substr(0, 5) == "icon_") m.remove_prefix(5);
    return m == "reportAdShow" || m == "reportAdClick" || m == "startDownload" || m == "reportAdclose";
}
}  // namespace

using Json = nlohmann::json;

// Only the first "{0}" is replaced; a pattern without one comes back unchanged, so a content file
// may leave the number out.
std::string formatShellText(std::string_view pattern, std::string_view value) {
    std::string out(pattern);
    if (const auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
    return out;
}

namespace {

engine::Error keyError(std::string_view file, const std::string& key, std::string_view expected) {
    return engine::makeError(std::string(file) + ": \"" + key + "\" must be " + std::string(expected));
}

// A missing key succeeds and leaves `out` alone, which is how the defaults in the settings structs
// survive. A key that is there with another type, null included, is an error.
engine::Result<void> readText(const Json& object, const char* key, std::string_view file, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end()) return {};
    if (!it->is_string()) return keyError(file, key, "a text");
    out = it->get<std::string>();
    return {};
}

engine::Result<void> readLines(const Json& object, const char* key, std::string_view file, std::vector<std::string>& out) {
    const auto it = object.find(key);
    if (it == object.end()) return {};
    if (!it->is_array()) return keyError(file, key, "a list of texts");
    // The file's list replaces the default instead of adding to it. An error further down can
    // leave `out` half filled; `parse` then drops the whole settings object.
    out.clear();
    for (const Json& line : *it) {
        if (!line.is_string()) return keyError(file, key, "a list of texts");
        out.push_back(line.get<std::string>());
    }
    return {};
}

// Both bounds are allowed values, and a missing key keeps what `out` already holds.
engine::Result<void> readNumber(const Json& object, const char* key, std::string_view file, double low, double high, double& out) {
    const auto it = object.find(key);
    if (it == object.end()) return {};
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < low || it->get<double>() > high) {
        char range[64];
        std::snprintf(range, sizeof range, "a number from %g to %g", low, high);
        return keyError(file, key, range);
    }
    out = it->get<double>();
    return {};
}

}  // namespace

engine::Result<EmbeddedShellSettings> EmbeddedShellSettings::parse(std::string_view text, std::string_view file) {
    if (text.size() > kMaxBytes) return engine::makeError(std::string(file) + ": larger than " + std::to_string(kMaxBytes) + " bytes");
    auto parsed = engine::parseJsonText(text, file);
    if (!parsed) return parsed.error();
    const Json& doc = *parsed;
    if (!doc.is_object()) return engine::makeError(std::string(file) + ": must be a JSON object");
    EmbeddedShellSettings s;
    // Kept as text because a message's argument is a string. `dump` writes it again without
    // indentation, so the file's own layout is not preserved.
    if (const auto it = doc.find("channel"); it != doc.end()) {
        if (!it->is_object()) return keyError(file, "channel", "an object (the channel configuration)");
        s.channel = it->dump();
    }
    if (const auto it = doc.find("nativeAd"); it != doc.end()) {
        if (!it->is_object()) return keyError(file, "nativeAd", "an object (a native-ad message)");
        s.nativeAd = it->dump();
    }
    if (auto r = readNumber(doc, "videoSeconds", file, 0.0, 600.0, s.videoSeconds); !r) return r.error();
    if (auto r = readNumber(doc, "nativeAnswerChance", file, 0.0, 1.0, s.nativeAnswerChance); !r) return r.error();
    // Read through a double, which holds each 32-bit value exactly. The range check comes before
    // the cast, since converting an out-of-range double to an unsigned integer is undefined; a
    // fraction is cut off, so 2.7 becomes 2.
    double seed = s.seed;
    if (auto r = readNumber(doc, "seed", file, 0.0, 4294967295.0, seed); !r) return r.error();
    s.seed = static_cast<std::uint32_t>(seed);
    if (auto r = readLines(doc, "bundlePaths", file, s.bundlePaths); !r) return r.error();
    if (const auto it = doc.find("texts"); it != doc.end()) {
        if (!it->is_object()) return keyError(file, "texts", "an object");
        EmbeddedShellTexts& t = s.texts;
        // Pairs each key with the field it fills, so a new single-line text needs an entry here as
        // well as a field. The two lists of lines are read separately below.
        const std::pair<const char*, std::string*> texts[] = {
            {"video", &t.video},       {"videoCountdown", &t.videoCountdown}, {"videoDone", &t.videoDone},
            {"interstitial", &t.interstitial}, {"close", &t.close},           {"quitTitle", &t.quitTitle},
            {"yes", &t.yes},           {"no", &t.no},                         {"privacyTitle", &t.privacyTitle},
            {"moreGamesTitle", &t.moreGamesTitle}, {"logout", &t.logout},     {"reward", &t.reward}};
        for (const auto& [key, target] : texts) {
            if (auto r = readText(*it, key, file, *target); !r) return r.error();
        }
        if (auto r = readLines(*it, "privacy", file, t.privacy); !r) return r.error();
        if (auto r = readLines(*it, "moreGames", file, t.moreGames); !r) return r.error();
        // An empty reward text would not grant the reward (the receiver ignores empty ones).
        if (t.reward.empty()) return keyError(file, "texts.reward", "a text that is not empty");
    }
    return s;
}

engine::Result<EmbeddedShellSettings> EmbeddedShellSettings::load(const std::filesystem::path& file) {
    auto text = engine::readContentFile(file, "embedded shell settings", kMaxBytes);
    if (!text) return text.error();
    return parse(*text, file.string());
}

// `random_` is seeded from the member, not from the moved-from parameter; this depends on
// `settings_` being declared before `random_`.
EmbeddedShell::EmbeddedShell(EmbeddedShellSettings settings, Hooks hooks)
    : settings_(std::move(settings)), hooks_(std::move(hooks)), random_(settings_.seed) {}

void EmbeddedShell::answer(std::string method, std::string argument, std::vector<std::string> list) {
    answers_.push_back(ShellMessage{std::move(method), std::move(argument), std::move(list)});
}

// The draw lies in [0, 1), so a chance of 0 never answers and 1 does each time; with 0.3, a draw
// of 0.25 answers and 0.6 stays silent. A number is drawn whatever the outcome, which keeps the
// sequence for a given seed tied to the number of requests.
void EmbeddedShell::answerNative(const std::string& method) {
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    if (draw(random_) < settings_.nativeAnswerChance) answer(method, settings_.nativeAd);
}

void EmbeddedShell::show(ShellScreen screen) {
    // A video still counting down stays: closing it under the player would cost them the reward.
    if (videoRunning()) {
        engine::logInfo(screen.kind == ShellScreen::Kind::Video
                            ? "Embedded shell: a rewarded video is already showing; it answers the new request"
                            : "Embedded shell: a rewarded video is showing; " + screen.title + " is not shown");
        return;
    }
    // Any other screen, a finished video included, is replaced without an answer or a hook call.
    screen_ = std::move(screen);
}

// Rounds up, so 4.2 seconds left reads as 5 and 0.3 as 1; zero is not shown while time remains.
void EmbeddedShell::updateCountdownLine() {
    if (screen_.kind != ShellScreen::Kind::Video) return;
    screen_.lines.assign(1, screen_.rewarded ? settings_.texts.videoDone
                                             : formatShellText(settings_.texts.videoCountdown,
                                                               std::to_string(static_cast<int>(std::ceil(screen_.secondsLeft)))));
}

void EmbeddedShell::call(const ShellCall& call) {
    const std::string& m = call.method;
    const std::string parameter = call.parameter.value_or("");
    const EmbeddedShellTexts& t = settings_.texts;
    if (m == "ADShowVideo" || m == "TestADShowVideo") {
        ShellScreen video;
        video.kind = ShellScreen::Kind::Video;
        video.title = t.video;
        video.secondsLeft = settings_.videoSeconds;
        video.slot = parameter;
        video.close = t.close;
        show(std::move(video));
        // When `show` kept a running video, this merely rebuilds that video's own line.
        updateCountdownLine();
    } else if (m == "ADInterstitial" || m == "TestADInterstitial") {
        ShellScreen ad;
        ad.kind = ShellScreen::Kind::Interstitial;
        ad.title = t.interstitial;
        ad.slot = parameter;
        ad.close = t.close;
        show(std::move(ad));
    } else if (m == "ADShowNative" || m == "TestADShowNative" || m == "ADShowNativeNt") {
        answerNative("callNaviteData");
    } else if (m == "showIconNavtive") {
        answerNative("callIconNaviteData");
    } else if (m == "ADHideNative") {
        answer("hideNavite", "");
    } else if (m == "ADShowQuit") {
        ShellScreen dialog;
        dialog.kind = ShellScreen::Kind::QuitDialog;
        dialog.title = t.quitTitle;
        dialog.yes = t.yes;
        dialog.no = t.no;
        show(std::move(dialog));
    } else if (m == "YinSiZhengCe" || m == "ADYinSiZhengCe") {
        // The values follow the order of the fields in `ShellScreen`; reordering that struct would
        // silently break this and the next page.
        show(ShellScreen{ShellScreen::Kind::Page, t.privacyTitle, t.privacy, 0.0, false, {}, t.close, {}, {}});
    } else if (m == "ADShowMoreExciting" || m == "ADMoreExciting") {
        show(ShellScreen{ShellScreen::Kind::Page, t.moreGamesTitle, t.moreGames, 0.0, false, {}, t.close, {}, {}});
    } else if (m == "ADShowAlert") {
        if (hooks_.alert) hooks_.alert(parameter);
    } else if (m == "ADShowTost") {
        if (hooks_.toast) hooks_.toast(parameter);
    } else if (m == "onLogout" || m == "ADLogout") {
        if (hooks_.toast) hooks_.toast(t.logout);
    } else if (m == "onChannelInfo") {
        answer("callChannel", settings_.channel);
    } else if (m == "onAbPath") {
        answer("callAbPath", "", settings_.bundlePaths);
    } else if (m == "onReady" || m == "ADShowTable" || m == "ADShowSceneNative" || m == "ADShowPop" || m == "ADShowMobileType" ||
               m == "ADShowAward") {
        // Announcements and channel views this shell has nothing to show for.
    } else if (isNativeAdReport(m)) {
        // The native-ad cards' reports (shown, clicked, download, closed): nothing to count here.
    } else {
        engine::logWarning("Embedded shell: no method " + m);
    }
}

void EmbeddedShell::update(double realDelta, bool active, std::size_t max, std::vector<ShellMessage>& out) {
    if (videoRunning() && active && realDelta > 0) {
        screen_.secondsLeft -= realDelta;
        // The small tolerance absorbs rounding left by subtracting many frame times, which could
        // otherwise hold the countdown for one more frame. Setting `rewarded` ends `videoRunning`,
        // so the reward is queued once.
        if (screen_.secondsLeft <= 1e-9) {
            screen_.secondsLeft = 0.0;
            screen_.rewarded = true;
            answer("callMsg", settings_.texts.reward);
        }
        updateCountdownLine();
    }
    // Runs even when inactive. At most `max` messages go out, oldest first, and the rest wait for
    // the next call; a reward queued just above can leave in this same call.
    while (!answers_.empty() && max-- > 0) {
        out.push_back(std::move(answers_.front()));
        answers_.pop_front();
    }
}

bool EmbeddedShell::act(ShellAction action) {
    using Kind = ShellScreen::Kind;
    switch (screen_.kind) {
        case Kind::None: return false;
        case Kind::QuitDialog:
            if (action == ShellAction::Close) return false;
            // Cleared before the hook runs, so code called from `quit` already sees no screen
            // showing.
            screen_ = {};
            if (action == ShellAction::Yes && hooks_.quit) hooks_.quit();
            return true;
        case Kind::Video:
            if (action != ShellAction::Close && action != ShellAction::Back) return false;
            // After the countdown has ended, `callMsg` is already queued, so closing adds nothing;
            // before that, this failure is the video's single answer.
            if (!screen_.rewarded) answer("callFail", "closed before the end");
            screen_ = {};
            return true;
        case Kind::Interstitial:
        case Kind::Page:
            if (action != ShellAction::Close && action != ShellAction::Back) return false;
            screen_ = {};
            return true;
    }
    return false;
}

}  // namespace services
