/*
 * Sets the two optional buttons' visibility once, at creation, from the current ClientIdeMessage
 * instance. Without a receiver both flags are false and both buttons are hidden.
 */
#include "publisher/MyADEvent.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "publisher/ClientIdeMessage.h"

void MyADEvent::describe(engine::ComponentType<MyADEvent>& type) {
    type.field("yszcBtn", &MyADEvent::yszcBtn).field("logoutBtn", &MyADEvent::logoutBtn);
}

void MyADEvent::onCreate() {
    const ClientIdeMessage* receiver = ClientIdeMessage::Instance();
    const bool privacy = receiver && receiver->ysclBtn;
    const bool logout = receiver && receiver->showLogout;
    // The button's whole entity is switched, so anything parented to it goes too.
    if (ui::Button* button = yszcBtn.get()) button->entity().setActive(privacy);
    if (ui::Button* button = logoutBtn.get()) button->entity().setActive(logout);
}

void MyADEvent::GotoMain() { engine().scenes().loadScene(0, engine::LoadMode::Single); }
