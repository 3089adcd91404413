/*
 * Drives a menu's channel buttons. On creation it requests the channel configuration through
 * ClientIdeSystem, and the answer, arriving later through a callback, switches the menu objects on
 * or off. The button operations forward to the shell or to MyADManager. Logout is the one with
 * several steps: a toast, a delay running as a frame task, the deletion of stored preferences,
 * then the quit dialog.
 */
#include "publisher/ADEvent.h"

#include "core/CoroutineUtil.h"
#include "platform/engine/Engine.h"
#include "platform/services/Stores.h"
#include "platform/ui/Label.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"
#include "publisher/MyADManager.h"

namespace {
// A reference that resolves to no entity is skipped, so a menu may leave some of these objects
// unset.
void showIf(const engine::Ref<engine::Entity>& object, bool shown) {
    if (engine::Entity* e = object.get()) e->setActive(shown);
}
}  // namespace

void ADEvent::describe(engine::ComponentType<ADEvent>& type) {
    type.field("Email", &ADEvent::Email)
        .field("MoreGame", &ADEvent::MoreGame)
        .field("YsclBtn", &ADEvent::YsclBtn)
        .field("ShowLogout", &ADEvent::ShowLogout)
        .field("infoLink", &ADEvent::infoLink);
}

void ADEvent::upGrop() {
    ClientIdeSystem::Control(ClientIde::ChannelInfo, [self = engine::Ref<ADEvent>(this)](const ChannelObj& channel) {
        ADEvent* event = self.get();
        if (!event) return;  // the menu closed before the shell answered
        showIf(event->YsclBtn, channel.ysclBtn());
        showIf(event->MoreGame, channel.moreGames());
        showIf(event->Email, channel.showMail());
        showIf(event->ShowLogout, channel.showLogout());
        // The address is written whatever showMail says; the flag decides only whether its entity
        // is active.
        if (engine::Entity* email = event->Email.get()) {
            if (auto* label = email->getComponent<ui::Label>()) label->setText(kMailPrefix + channel.mail());
        }
    });
}

void ADEvent::More() { ClientIdeSystem::Control(ClientIde::MoreExciting); }

void ADEvent::yinsi() { MyADManager::Instance()->ShowYszc(); }

void ADEvent::Logout() {
    // Starts the countdown first; the deletion below does not wait for it.
    OnButtonClick();
    // The plain store holds the protected one's entries too: one deletion clears both.
    if (auto* stores = engine().service<services::Stores>()) stores->prefs().deleteAll();
}

void ADEvent::OnButtonClick() {
    ClientIdeSystem::Control(ClientIde::Toast, kDataClearedText);
    startTask(QuitLater());
}

engine::FrameTask ADEvent::QuitLater() {
    // Unscaled time keeps the countdown running while the game's time scale is 0.
    co_await CoroutineUtil::WaitForUnscaledSeconds(kQuitDelaySeconds);
    OnOtherEvent();
}

void ADEvent::OnOtherEvent() { MyADManager::Instance()->ShowQuit(); }

void ADEvent::Quit() { ClientIdeSystem::Control(ClientIde::Quit); }

void ADEvent::PlayGame() {
    engine().scenes().loadScene("StartScene", engine::LoadMode::Single);
    MyADManager::Instance()->ShowAd105();
}

void ADEvent::OpenInfoLink() { showIf(infoLink, true); }
