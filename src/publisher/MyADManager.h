#pragma once
// The publisher's ad requests at fixed menu and HUD points: each becomes a command of the
// native shell (ClientIdeSystem). Made on first use; one per run.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/Event.h"
#include "core/MyADSingleton.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/Scene.h"

class MyADManager : public MyAD::Singleton<MyADManager> {
public:
    enum class MyAdType {
        ADShowVideo = 0,
        ADInterstitial = 1,
        ADShowNative = 2,
        ADShowQuit = 3,
        YinSiZhengCe = 4,
        ADLogout = 5,
        Alert = 6,
        MoreExciting = 7,
    };
    /// One value of a request's parameter list: a text, a test flag or a video handler.
    using Parm = std::variant<std::string, bool, std::function<void(bool)>>;
    /// The alert a failed rewarded video shows.
    static inline const std::string kVideoFailedText = "广告获取错误！";

    /// Logs "ShowAd:" and the type's name, then sends the type's command. An empty `parms` is a
    /// request without parameters; a value of the wrong kind reads as the default (with a warning).
    ///   ADShowVideo  [text parameter, bool test, handler]: "ADShowVideo" (or its test variant); the
    ///                handler hears the outcome, then a failure shows the alert kVideoFailedText
    ///   ADInterstitial: "TestADInterstitial"
    ///   ADShowNative [text slot, bool test]: "ADShowNative" (or "TestADShowNative") with the slot
    ///   ADShowQuit, YinSiZhengCe, ADLogout, MoreExciting: "ADShowQuit", "YinSiZhengCe", "onLogout",
    ///                "ADShowMoreExciting"
    ///   Alert [text]: "ADShowAlert" with the text
    void ShowAD(MyAdType type, const std::vector<Parm>& parms = {});

    void ShowAd101() { ShowNativeSlot("101"); }
    void ShowAd103() { ShowNativeSlot("103"); }
    void ShowAd105() { ShowNativeSlot("105"); }
    void ShowAd106() { ShowNativeSlot("106"); }
    void ShowAd108() { ShowNativeSlot("108"); }
    /// The "105" slot's test variant: "TestADShowNative" ("105").
    void ShowAD105Test() { ShowAD(MyAdType::ADShowNative, {std::string("105"), true}); }
    void ShowADInterstitialTest() { ShowAD(MyAdType::ADInterstitial); }
    void ShowQuit() { ShowAD(MyAdType::ADShowQuit); }
    void ShowYszc() { ShowAD(MyAdType::YinSiZhengCe); }
    void ShowADLogout() { ShowAD(MyAdType::ADLogout); }
    /// Draws 0…99; 0…40 (41 in 100) show the "105" slot, the rest nothing.
    void ShowAdByRandom();
    /// Registered with the scene-loaded notice while the receiver is enabled; does nothing.
    void AtferSceneLoad(const engine::Scene& scene, engine::LoadMode mode);

    /// Where ShowAdByRandom draws: an integer in 0…99. Tests replace it.
    std::function<int()> drawPercent;
    /// Restarts the default draws from `seed`: the game's seed, so that a run (and its replay)
    /// draws the same slots. Until it is called, the draws start from a random seed.
    static void SeedDraws(std::uint32_t seed);

    /// Raised as an ad (a rewarded video, an interstitial or a native slot) is asked of the shell,
    /// before the command is sent. The ads facade notes where the player was.
    Event<MyAdType> OnAdRequested;
    /// Raised once per rewarded video asked for with parameters, when the shell answers it (true:
    /// watched, the reward is earned), after the requester's own handler and before a failure's
    /// alert. The ads facade relays it as Manager_Ads.OnVideoRewardCompleted.
    Event<bool> OnVideoEnded;

private:
    void ShowNativeSlot(const char* slot) { ShowAD(MyAdType::ADShowNative, {std::string(slot), false}); }
};

DRIVESIM_ENUM_NAMES(MyADManager::MyAdType, ADShowVideo, ADInterstitial, ADShowNative, ADShowQuit, YinSiZhengCe, ADLogout, Alert,
                    MoreExciting);
