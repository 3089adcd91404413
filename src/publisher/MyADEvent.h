#pragma once
// A menu's publisher buttons: each operation forwards to MyADManager. The privacy-policy and
// logout buttons are shown as the last channel configuration says.

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "publisher/MyADManager.h"

namespace ui {
class Button;
}

class MyADEvent : public engine::Component {
public:
    static void describe(engine::ComponentType<MyADEvent>& type);  ///< the two buttons
    engine::Ref<ui::Button> yszcBtn;
    engine::Ref<ui::Button> logoutBtn;

    void onCreate() override;

    void ShowQuit() { MyADManager::Instance()->ShowQuit(); }
    void ShowYszc() { MyADManager::Instance()->ShowYszc(); }
    void ShowADInterstitialTest() { MyADManager::Instance()->ShowADInterstitialTest(); }
    void ShowADLogout() { MyADManager::Instance()->ShowADLogout(); }
    void ShowAd105() { MyADManager::Instance()->ShowAd105(); }
    void ShowAd105Test() { MyADManager::Instance()->ShowAD105Test(); }
    void ShowAd101() { MyADManager::Instance()->ShowAd101(); }
    void RandAd() { MyADManager::Instance()->ShowAdByRandom(); }
    void ShowAd106() { MyADManager::Instance()->ShowAd106(); }
    void ShowAd108() { MyADManager::Instance()->ShowAd108(); }
    void ShowAd103() { MyADManager::Instance()->ShowAd103(); }
    /// Loads the start-up scene (build index 0).
    void GotoMain();
};
