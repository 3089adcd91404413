/*
 * Plays the part of the ad SDKs by timing each load and queuing its answer. The ad objects belong
 * to their callers; the networks keep weak pointers to them in a shared State, and the ads point
 * weakly back at it. A load sets a countdown, update() runs it down, and the tick that ends it
 * picks the outcome from the settings and queues an event. The same update() then delivers the
 * queue, so showing, closing and loading never call a handler themselves. The settings half turns
 * a JSON text into checked values, keeping the defaults for absent keys.
 */
#include "platform/services/ads/SimulatedAdNetworks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"

namespace services {

// ----- the interface's small helpers -----

std::string_view adFillName(AdFill fill) {
    switch (fill) {
        case AdFill::Fill: return "fill";
        case AdFill::NoFill: return "nofill";
        case AdFill::Fail: return "fail";
    }
    // Reached only by a value outside the enum; each named value has returned above.
    return "fill";
}

engine::Result<AdFill> parseAdFill(std::string_view text) {
    // Comparing against adFillName keeps the spelling in one place. The match is exact, so "Fill"
    // with a capital is an error.
    for (AdFill fill : {AdFill::Fill, AdFill::NoFill, AdFill::Fail}) {
        if (text == adFillName(fill)) return fill;
    }
    return engine::makeError("\"" + std::string(text) + "\" is not fill, nofill or fail");
}

std::string AdRequest::toString() const {
    std::string out = "AdRequest{keywords=[";
    // The separator goes before each keyword but the first, so a and b give
    // "AdRequest{keywords=[a, b]}".
    for (std::size_t i = 0; i < keywords.size(); ++i) out += (i ? ", " : "") + keywords[i];
    return out + "]}";
}

std::string AdEventArgs::toString() const {
    std::string out = "adUnitId=" + adUnitId;
    if (failed) out += ", code=" + std::to_string(errorCode) + ", message=" + message;
    return out;
}

AdNetworks* AdNetworks::of(const engine::Engine& engine) { return engine.service<AdNetworks>(); }

// ----- settings -----

namespace {

using Json = nlohmann::json;

engine::Error keyError(std::string_view file, const std::string& key, std::string_view expected) {
    return engine::makeError(std::string(file) + ": \"" + key + "\" must be " + std::string(expected));
}

// Sets `out` only when the key is present and valid; an absent key succeeds and leaves the default
// already in `out`.
engine::Result<void> readFill(const Json& doc, const char* key, std::string_view file, AdFill& out) {
    const auto it = doc.find(key);
    if (it == doc.end()) return {};
    if (!it->is_string()) return keyError(file, key, "fill, nofill or fail");
    auto fill = parseAdFill(it->get<std::string>());
    // The error from parseAdFill is replaced by one that names the file and the key.
    if (!fill) return keyError(file, key, "fill, nofill or fail");
    out = *fill;
    return {};
}

engine::Result<void> readText(const Json& object, const char* key, std::string_view file, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end()) return {};
    // A placeholder's text is one short line: an empty one would leave a blank strip or button.
    if (!it->is_string() || it->get<std::string>().empty() || it->get<std::string>().size() > 200) {
        // The key is reported with its path, as in "texts.close" must be a text of 1 to 200 bytes.
        return keyError(file, std::string("texts.") + key, "a text of 1 to 200 bytes");
    }
    out = it->get<std::string>();
    return {};
}

}  // namespace

// Stops at the first problem and returns its error, so a caller gets either a complete set of
// settings or none. Keys that are not looked up here are ignored.
engine::Result<SimulatedAdSettings> SimulatedAdSettings::parse(std::string_view text, std::string_view file) {
    // The size is checked before parsing, so an oversized text costs no parse.
    if (text.size() > kMaxBytes) return engine::makeError(std::string(file) + ": larger than " + std::to_string(kMaxBytes) + " bytes");
    auto parsed = engine::parseJsonText(text, file);
    if (!parsed) return parsed.error();
    const Json& doc = *parsed;
    if (!doc.is_object()) return engine::makeError(std::string(file) + ": must be a JSON object");
    SimulatedAdSettings s;
    if (auto r = readFill(doc, "interstitial", file, s.interstitial); !r) return r.error();
    if (auto r = readFill(doc, "banner", file, s.banner); !r) return r.error();
    if (const auto it = doc.find("loadSeconds"); it != doc.end()) {
        // The type test must come first, since get<double>() throws on a string. Both limits are
        // allowed: 0.05 and 60 pass, 0.04 is refused.
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < kMinLoadSeconds ||
            it->get<double>() > kMaxLoadSeconds) {
            char range[64];
            std::snprintf(range, sizeof range, "a number from %g to %g", kMinLoadSeconds, kMaxLoadSeconds);
            return keyError(file, "loadSeconds", range);
        }
        s.loadSeconds = it->get<double>();
    }
    if (const auto it = doc.find("texts"); it != doc.end()) {
        if (!it->is_object()) return keyError(file, "texts", "an object");
        if (auto r = readText(*it, "interstitial", file, s.interstitialTitle); !r) return r.error();
        if (auto r = readText(*it, "banner", file, s.bannerText); !r) return r.error();
        if (auto r = readText(*it, "close", file, s.close); !r) return r.error();
    }
    return s;
}

engine::Result<SimulatedAdSettings> SimulatedAdSettings::load(const std::filesystem::path& file) {
    auto text = engine::readContentFile(file, "ad network settings", kMaxBytes);
    if (!text) return text.error();
    return parse(*text, file.string());
}

// ----- the simulated networks -----

class SimInterstitial;
class SimBanner;

// The one state the networks, their ads and the video network work on. Only the networks own it
// for long; the others lock it for the length of a call.
struct SimulatedAdNetworks::State {
    SimulatedAdSettings settings;
    AdNetworkCounts counts;
    /// Events due, delivered in order by update().
    std::deque<std::function<void()>> due;
    // Weak, in the order the ads were made. Releasing an ad is enough to end it, and its entry is
    // erased by a later update().
    std::vector<std::weak_ptr<SimInterstitial>> interstitials;
    std::vector<std::weak_ptr<SimBanner>> banners;
    // Set by show() and cleared by closeInterstitial(). Being weak, it also empties by itself when
    // the ad on screen is released.
    std::weak_ptr<SimInterstitial> onScreen;
    VideoAdNetwork::NativeErrorHandler nativeErrors;
};

namespace {

AdEventArgs argsFor(const std::string& adUnitId) {
    AdEventArgs args;
    args.adUnitId = adUnitId;
    return args;
}

// A missing ad unit id wins over the configured outcome: with an empty id even Fill gives code 1,
// an invalid request. Otherwise NoFill gives code 3 and Fail gives code 2.
AdEventArgs failure(const std::string& adUnitId, AdFill fill) {
    AdEventArgs args{adUnitId, true, 0, ""};
    if (adUnitId.empty()) {
        args.errorCode = static_cast<int>(AdErrorCode::InvalidRequest);
        args.message = "Invalid request: no ad unit id";
    } else if (fill == AdFill::NoFill) {
        args.errorCode = static_cast<int>(AdErrorCode::NoFill);
        args.message = "No fill";
    } else {
        args.errorCode = static_cast<int>(AdErrorCode::NetworkError);
        args.message = "Network error";
    }
    return args;
}

}  // namespace

/// What both kinds share: the ad unit, the pending load and the way to the network's state.
class SimAd {
protected:
    SimAd(std::weak_ptr<SimulatedAdNetworks::State> state, std::string adUnitId)
        : state_(std::move(state)), adUnitId_(std::move(adUnitId)) {}

    /// Counts down the pending load; true when it is answered now.
    bool advance(double delta) {
        // A negative loadLeft_ means that nothing is pending, so an idle ad passes through here at
        // no cost.
        if (destroyed_ || loadLeft_ < 0) return false;
        loadLeft_ -= delta;
        // The tolerance absorbs rounding: repeated subtraction can leave a tiny positive rest
        // where zero is meant, which would delay the answer by a frame. A 1 second load in steps
        // of 0.25 is answered on the fourth call.
        if (loadLeft_ > 1e-9) return false;
        // Back to none pending before the answer is given, so one load is answered once.
        loadLeft_ = -1;
        return true;
    }
    // Overwrites the countdown of a pending load, which is why two loads in a row get a single
    // answer, timed from the second.
    void startLoad(double seconds) { loadLeft_ = std::max(seconds, SimulatedAdSettings::kMinLoadSeconds); }

    std::weak_ptr<SimulatedAdNetworks::State> state_;
    std::string adUnitId_;
    double loadLeft_ = -1;  ///< real seconds until the pending load answers; negative: none pending
    bool destroyed_ = false;
};

// Moves from loading to loaded to showing, and back to idle when closed. It must be owned by a
// shared_ptr, as createInterstitial makes it, because queued events find it through
// weak_from_this().
class SimInterstitial final : public InterstitialAd, public SimAd, public std::enable_shared_from_this<SimInterstitial> {
public:
    SimInterstitial(std::weak_ptr<SimulatedAdNetworks::State> state, std::string adUnitId) : SimAd(std::move(state), std::move(adUnitId)) {}

    const std::string& adUnitId() const override { return adUnitId_; }
    void loadAd(const AdRequest&) override {
        auto state = state_.lock();
        // A load is ignored while the ad is on screen. close() clears showing_ before OnAdClosed
        // is delivered, so a handler of that event can load again at once.
        if (!state || destroyed_ || showing_) return;
        ++state->counts.interstitialLoads;
        // A new load gives up the ad already held; isLoaded() is false until the answer comes.
        loaded_ = false;
        startLoad(state->settings.loadSeconds);
    }
    bool isLoaded() const override { return loaded_ && !destroyed_; }
    void show() override {
        auto state = state_.lock();
        // Only one interstitial is up at a time, so a show during another ad's turn is ignored and
        // this ad stays loaded for a later try.
        if (!state || !isLoaded() || showing_ || state->onScreen.lock()) return;
        // The loaded ad is used up by being shown, so showing again needs another load.
        loaded_ = false;
        showing_ = true;
        state->onScreen = weak_from_this();
        ++state->counts.interstitialShows;
        post(*state, OnAdOpening, argsFor(adUnitId_));
    }
    void destroy() override {
        destroyed_ = true;
        loaded_ = showing_ = false;
        loadLeft_ = -1;
    }

    bool showing() const { return showing_ && !destroyed_; }
    // Called by closeInterstitial(), which has checked that the ad is showing and has already
    // cleared onScreen.
    void close(SimulatedAdNetworks::State& state) {
        showing_ = false;
        ++state.counts.interstitialCloses;
        post(state, OnAdClosed, argsFor(adUnitId_));
    }
    void tick(SimulatedAdNetworks::State& state, double delta) {
        if (!advance(delta)) return;
        // The outcome is read when the load is answered, not when it was asked for.
        const AdFill fill = state.settings.interstitial;
        if (fill == AdFill::Fill && !adUnitId_.empty()) {
            loaded_ = true;
            ++state.counts.interstitialsLoaded;
            post(state, OnAdLoaded, argsFor(adUnitId_));
        } else {
            ++state.counts.interstitialLoadFailures;
            post(state, OnAdFailedToLoad, failure(adUnitId_, fill));
        }
    }

private:
    /// Queues `list`'s call; it is dropped if the ad is destroyed (or gone) before it is due.
    void post(SimulatedAdNetworks::State& state, engine::CallbackList<const AdEventArgs&>& list, AdEventArgs args) {
        // The weak pointer keeps the queue from extending the ad's life. `list` is a member of the
        // ad, so the reference may be used only after the lock succeeds; the lock also keeps the
        // ad alive if a handler releases it during the call.
        state.due.push_back([self = weak_from_this(), &list, args = std::move(args)] {
            auto ad = self.lock();
            if (ad && !ad->destroyed_) list.invoke(args);
        });
    }

    // loaded_ and showing_ are never both true: show() swaps one for the other, and loadAd()
    // refuses while showing.
    bool loaded_ = false;
    bool showing_ = false;
};

class SimBanner final : public BannerView, public SimAd, public std::enable_shared_from_this<SimBanner> {
public:
    SimBanner(std::weak_ptr<SimulatedAdNetworks::State> state, std::string adUnitId, AdPosition position)
        : SimAd(std::move(state), std::move(adUnitId)), position_(position) {}

    const std::string& adUnitId() const override { return adUnitId_; }
    // Unlike an interstitial's load, this leaves loaded_ alone, so the current banner stays up
    // while a refresh is pending.
    void loadAd(const AdRequest&) override {
        auto state = state_.lock();
        if (!state || destroyed_) return;
        ++state->counts.bannerLoads;
        startLoad(state->settings.loadSeconds);
    }
    bool isLoaded() const override { return loaded_ && !destroyed_; }
    // Showing and hiding only flip a flag and raise no event. The flag outlives loads: a banner
    // hidden before its load is answered stays hidden once it is loaded.
    void show() override { hidden_ = false; }
    void hide() override { hidden_ = true; }
    void destroy() override {
        destroyed_ = true;
        loaded_ = false;
        loadLeft_ = -1;
    }

    bool visible() const { return isLoaded() && !hidden_; }
    AdPosition position() const { return position_; }
    void tick(SimulatedAdNetworks::State& state, double delta) {
        if (!advance(delta)) return;
        const AdFill fill = state.settings.banner;
        AdEventArgs args = argsFor(adUnitId_);
        // A banner that fails keeps the ad it had (a refresh that finds nothing leaves the old one up).
        if (fill == AdFill::Fill && !adUnitId_.empty()) {
            loaded_ = true;
            ++state.counts.bannersLoaded;
        } else {
            ++state.counts.bannerLoadFailures;
            args = failure(adUnitId_, fill);
        }
        // Both lists are members of this banner, so the queued call below has to lock the banner
        // before it touches the one chosen.
        auto& list = args.failed ? OnAdFailedToLoad : OnAdLoaded;
        state.due.push_back([self = weak_from_this(), &list, args = std::move(args)] {
            auto ad = self.lock();
            if (ad && !ad->destroyed_) list.invoke(args);
        });
    }

private:
    AdPosition position_;
    bool loaded_ = false;
    bool hidden_ = false;
};

namespace {

class SimVideo final : public VideoAdNetwork {
public:
    explicit SimVideo(std::weak_ptr<SimulatedAdNetworks::State> state) : state_(std::move(state)) {}
    void setNativeErrorHandler(NativeErrorHandler handler) override {
        if (auto state = state_.lock()) state->nativeErrors = std::move(handler);
    }
    // The video network is not integrated: a request is counted and answered by nobody.
    void requestInterstitial() override {
        if (auto state = state_.lock()) ++state->counts.videoInterstitialRequests;
    }
    void requestRewardedVideo() override {
        if (auto state = state_.lock()) ++state->counts.videoRewardedRequests;
    }

private:
    std::weak_ptr<SimulatedAdNetworks::State> state_;
};

/// Keeps the live ads of a list, dropping those released or destroyed.
template <class T>
std::vector<std::shared_ptr<T>> live(std::vector<std::weak_ptr<T>>& list) {
    // The strong pointers returned keep each ad alive while the caller ticks it, and the erasing
    // of expired entries is finished before the first tick.
    std::vector<std::shared_ptr<T>> out;
    std::erase_if(list, [&](const std::weak_ptr<T>& weak) {
        auto ad = weak.lock();
        if (!ad) return true;
        out.push_back(std::move(ad));
        return false;
    });
    return out;
}

}  // namespace

// state_ is declared before video_ and so is built first, which lets SimVideo take its weak
// pointer from a finished state.
SimulatedAdNetworks::SimulatedAdNetworks(SimulatedAdSettings settings)
    : state_(std::make_shared<State>()), video_(std::make_unique<SimVideo>(state_)) {
    state_->settings = std::move(settings);
    // Settings made in code have not been through parse(), so the range is enforced here as well:
    // 0 becomes 0.05 and 100 becomes 60.
    state_->settings.loadSeconds =
        std::clamp(state_->settings.loadSeconds, SimulatedAdSettings::kMinLoadSeconds, SimulatedAdSettings::kMaxLoadSeconds);
}

// Ads may outlive the networks. Their weak pointers then lock nothing, and their loads and shows
// do nothing.
SimulatedAdNetworks::~SimulatedAdNetworks() = default;

std::shared_ptr<InterstitialAd> SimulatedAdNetworks::createInterstitial(std::string adUnitId) {
    auto ad = std::make_shared<SimInterstitial>(state_, std::move(adUnitId));
    // Only a weak pointer is kept here, so the caller must hold the returned one for as long as it
    // wants the ad.
    state_->interstitials.push_back(ad);
    ++state_->counts.interstitialsMade;
    return ad;
}

std::shared_ptr<BannerView> SimulatedAdNetworks::createBanner(std::string adUnitId, AdPosition position) {
    auto ad = std::make_shared<SimBanner>(state_, std::move(adUnitId), position);
    state_->banners.push_back(ad);
    ++state_->counts.bannersMade;
    return ad;
}

VideoAdNetwork& SimulatedAdNetworks::video() { return *video_; }

void SimulatedAdNetworks::update(double realDelta, bool active) {
    // The state is held for the round: a handler may drop the last ad of a list meanwhile.
    const std::shared_ptr<State> state = state_;
    // An inactive application, a non-finite delta or a negative one counts as no time. The loads
    // then stand still, but events already queued are still delivered below.
    const double delta = active && std::isfinite(realDelta) ? std::max(realDelta, 0.0) : 0.0;
    // Ticks queue events without calling handlers, so no handler can change the lists during these
    // two loops. An answer queued here is delivered further down in the same update.
    for (const auto& ad : live(state->interstitials)) ad->tick(*state, delta);
    for (const auto& ad : live(state->banners)) ad->tick(*state, delta);
    // Only what is due now: events posted by these handlers (an immediate re-request's answer
    // comes after its load time anyway) wait for the next update.
    std::deque<std::function<void()>> now;
    // Swapping empties the shared queue first, so a handler that calls show() appends OnAdOpening
    // to the new queue and does not disturb the one being walked.
    now.swap(state->due);
    for (auto& event : now) event();
}

bool SimulatedAdNetworks::closeInterstitial() {
    auto ad = state_->onScreen.lock();
    if (!ad || !ad->showing()) return false;
    // The screen is freed at once, while OnAdClosed waits for the next update(). Another loaded
    // interstitial can be shown in between.
    state_->onScreen.reset();
    ad->close(*state_);
    return true;
}

AdScreen SimulatedAdNetworks::screen() const {
    AdScreen out;
    const SimulatedAdSettings& s = state_->settings;
    // The first visible banner in order of creation is reported; any others are left out.
    for (const auto& weak : state_->banners) {
        auto banner = weak.lock();
        if (!banner || !banner->visible()) continue;
        out.banner = true;
        out.bannerPosition = banner->position();
        out.bannerText = s.bannerText;
        out.bannerAdUnit = banner->adUnitId();
        break;
    }
    // Independent of the banner, so both can be reported together.
    if (auto ad = state_->onScreen.lock(); ad && ad->showing()) {
        out.interstitial = true;
        out.interstitialTitle = s.interstitialTitle;
        out.interstitialAdUnit = ad->adUnitId();
        out.close = s.close;
    }
    return out;
}

const AdNetworkCounts& SimulatedAdNetworks::counts() const { return state_->counts; }
const SimulatedAdSettings& SimulatedAdNetworks::settings() const { return state_->settings; }

// Loads already pending are answered with the new outcome too, because tick() reads it only when
// the countdown ends.
void SimulatedAdNetworks::setFill(AdFill fill) { state_->settings.interstitial = state_->settings.banner = fill; }

// Calls the handler directly, within this call, and not through the event queue. Without a handler
// the text is dropped.
void SimulatedAdNetworks::raiseNativeError(const std::string& text) {
    // A copy: the handler may replace itself.
    const VideoAdNetwork::NativeErrorHandler handler = state_->nativeErrors;
    if (handler) handler(text);
}

SimulatedAdNetworks& SimulatedAdNetworks::install(engine::Engine& engine, std::shared_ptr<SimulatedAdNetworks> networks) {
    // Taken before the pointer is moved away below. `networks` must not be null.
    SimulatedAdNetworks& raw = *networks;
    engine.provide<AdNetworks>(networks);
    engine.provide<SimulatedAdNetworks>(std::move(networks));
    engine::Engine* e = &engine;
    // The hook holds plain references, so the engine and the networks must both outlive its last
    // run. A paused or unfocused application stops the load countdowns.
    engine.addEndOfFrameHook([e, &raw] {
        const engine::Application& app = e->application();
        raw.update(e->time().unscaledDelta, !app.isPaused() && app.isFocused());
    });
    return raw;
}

SimulatedAdNetworks* SimulatedAdNetworks::of(const engine::Engine& engine) { return engine.service<SimulatedAdNetworks>(); }

}  // namespace services
