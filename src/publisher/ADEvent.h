#pragma once
// A menu's channel buttons: support e-mail, more games, privacy policy, logout and quit, shown
// as the channel configuration says; the menu's buttons call the operations below.

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/FrameTask.h"

class ADEvent : public engine::Component {
public:
    static void describe(engine::ComponentType<ADEvent>& type);  ///< the scene references below
    static inline const std::string kMailPrefix = "客服邮箱:";
    static inline const std::string kDataClearedText = "数据已清除";
    static constexpr float kQuitDelaySeconds = 3.0f;  ///< real seconds from logout to the quit dialog

    engine::Ref<engine::Entity> Email;  ///< carries a label with the support address
    engine::Ref<engine::Entity> MoreGame;
    engine::Ref<engine::Entity> YsclBtn;
    engine::Ref<engine::Entity> ShowLogout;
    engine::Ref<engine::Entity> infoLink;

    void onCreate() override { upGrop(); }

    /// Asks for the channel configuration and shows the buttons it names.
    void upGrop();
    void More();
    void yinsi();
    /// The toast "数据已清除", every stored preference deleted, the quit dialog 3 s later.
    void Logout();
    void OnButtonClick();
    void OnOtherEvent();
    void Quit();
    /// Loads "StartScene", then shows the "105" slot.
    void PlayGame();
    void OpenInfoLink();

private:
    engine::FrameTask QuitLater();
};
