/*
 * Turns each ad request into one ClientIdeSystem command. ShowAD is the common path: it announces
 * a video, interstitial or native request through OnAdRequested, then picks the command and
 * unpacks its parameters. A video's answer comes back through a callback, which can re-enter
 * ShowAD for the failure alert. Random draws share one generator, which SeedDraws restarts.
 */
#include "publisher/MyADManager.h"

#include <random>

#include "platform/engine/Log.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace {

// An index past the end is silently the fallback, a wrong kind is the fallback with a warning: for
// ADShowNative with only {"105"}, index 1 gives false and logs nothing.
template <class T>
T parmAt(const std::vector<MyADManager::Parm>& parms, std::size_t index, const char* what, T fallback) {
    if (index >= parms.size()) return fallback;
    if (const T* value = std::get_if<T>(&parms[index])) return *value;
    engine::logWarning(std::string("ShowAD: parameter ") + std::to_string(index) + " is not " + what + "; it is ignored");
    return fallback;
}

// Seeded on first use and shared by later draws, so reseeding it restarts the default sequence.
std::mt19937& drawRandom() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

// The distribution is built anew for each draw, so the generator holds all the state that a reseed
// must reset.
int defaultDraw() { return std::uniform_int_distribution<int>(0, 99)(drawRandom()); }

}  // namespace

void MyADManager::ShowAD(MyAdType type, const std::vector<Parm>& parms) {
    engine::logInfo("ShowAd:" + engine::enumName(type));
    if (type == MyAdType::ADShowVideo || type == MyAdType::ADInterstitial || type == MyAdType::ADShowNative) {
        OnAdRequested.raise(type);
    }
    switch (type) {
        case MyAdType::ADShowVideo: {
            // Without parameters there is no handler, so neither OnVideoEnded nor the failure
            // alert follows this request.
            if (parms.empty()) {
                // Nobody waits for this one's outcome, so the receiver keeps no handler for it.
                ClientIdeSystem::Control(ClientIde::Video, std::string(), false, ClientIdeSystem::BoolHandler());
                break;
            }
            const std::string parameter = parmAt<std::string>(parms, 0, "a text", "");
            const bool test = parmAt<bool>(parms, 1, "a test flag", false);
            auto caller = parmAt<std::function<void(bool)>>(parms, 2, "a handler", nullptr);
            // The caller hears the outcome first; a failure then shows the alert.
            ClientIdeSystem::Control(ClientIde::Video, parameter, test, [caller = std::move(caller)](bool success) {
                if (caller) caller(success);
                MyADManager::Instance()->OnVideoEnded.raise(success);
                // Alert is not among the types announced above, so this nested call does not raise
                // OnAdRequested.
                if (!success) MyADManager::Instance()->ShowAD(MyAdType::Alert, {kVideoFailedText});
            });
            break;
        }
        case MyAdType::ADInterstitial: ClientIdeSystem::Control(ClientIde::Interstitial, true); break;
        case MyAdType::ADShowNative:
            ClientIdeSystem::Control(ClientIde::Native, parmAt<std::string>(parms, 0, "a text", ""),
                                     parmAt<bool>(parms, 1, "a test flag", false));
            break;
        case MyAdType::ADShowQuit: ClientIdeSystem::Control(ClientIde::Quit); break;
        case MyAdType::YinSiZhengCe: ClientIdeSystem::Control(ClientIde::Yscl); break;
        case MyAdType::ADLogout: ClientIdeSystem::Control(ClientIde::Logout); break;
        case MyAdType::MoreExciting: ClientIdeSystem::Control(ClientIde::MoreExciting); break;
        case MyAdType::Alert: ClientIdeSystem::Control(ClientIde::Alert, parmAt<std::string>(parms, 0, "a text", "")); break;
    }
}

void MyADManager::SeedDraws(std::uint32_t seed) { drawRandom().seed(seed); }

void MyADManager::ShowAdByRandom() {
    // A set drawPercent replaces the default draw and leaves the shared generator untouched.
    const int draw = drawPercent ? drawPercent() : defaultDraw();
    if (draw <= 40) ShowAd105();
}

void MyADManager::AtferSceneLoad(const engine::Scene&, engine::LoadMode) {}
