#include "publisher/JPrivacyPolicy.h"

#include "notify/AndroidBackButton.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/services/Stores.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiRoot.h"
#include "publisher/CanvasFit.h"
#include "publisher/MyADManager.h"

void JPrivacyPolicy::describe(engine::ComponentType<JPrivacyPolicy>& type) {
    type.field("第三方Txt", &JPrivacyPolicy::第三方Txt)
        .field("个人信息搜集Txt", &JPrivacyPolicy::个人信息搜集Txt)
        .field("权限清单Txt", &JPrivacyPolicy::权限清单Txt)
        .field("CurrentShowContent", &JPrivacyPolicy::CurrentShowContent)
        .field("view", &JPrivacyPolicy::view)
        .field("content", &JPrivacyPolicy::content)
        .field("contentScroll", &JPrivacyPolicy::contentScroll)
        .field("askEveryStart", &JPrivacyPolicy::askEveryStart);
}

void JPrivacyPolicy::onStart() {
    if (engine::Entity* v = view.get()) v->setActive(false);
    onFrame();  // the canvas fitting
    backKeyHandler_ = AndroidBackButton::AddFrontHandler([self = engine::Ref<JPrivacyPolicy>(this)] {
        JPrivacyPolicy* screen = self.get();
        return screen && screen->OnBackKey();
    });
    if (!askEveryStart && ConsentStored(engine())) openGame();
}

// The canvas fits the screen's shape (landscape: the height of 1280 × 720; portrait: the width
// of 720 × 1280), and is fitted again when the screen turns (a phone rotated while the screen is up).
void JPrivacyPolicy::onFrame() {
    const auto& app = engine().application();
    if (app.screenWidth() == fittedWidth_ && app.screenHeight() == fittedHeight_) return;
    fittedWidth_ = app.screenWidth();
    fittedHeight_ = app.screenHeight();
    if (auto* root = entity().getComponentInParent<ui::UiRoot>()) FitCanvasToScreen(*root, fittedWidth_, fittedHeight_, 1280.0f, 720.0f);
}

void JPrivacyPolicy::onDestroy() {
    if (backKeyHandler_ != 0) AndroidBackButton::RemoveFrontHandler(backKeyHandler_);
    backKeyHandler_ = 0;
}

// While the screen is up the back key belongs to it: the menu behind has already put its exit
// question on the key, and that dialog would open under this screen, out of reach. A press
// closes an open document; otherwise it does nothing, as the screen asks for Agree or Quit.
bool JPrivacyPolicy::OnBackKey() {
    if (!entity().activeInHierarchy()) return false;
    if (engine::Entity* v = view.get(); v && v->activeSelf()) v->setActive(false);
    return true;
}

void JPrivacyPolicy::onLateFrame() {
    if (ui::Label* label = content.get()) FitLabelHeightToText(*label, measuredText_);
}

const std::string& JPrivacyPolicy::documentKey(ShowContent which) const {
    switch (which) {
        case ShowContent::个人信息搜集: return 个人信息搜集Txt;
        case ShowContent::权限清单: return 权限清单Txt;
        case ShowContent::第三方: break;
    }
    return 第三方Txt;
}

void JPrivacyPolicy::ShowInfo(ShowContent which) {
    CurrentShowContent = which;
    if (ui::Label* label = content.get()) label->setKey(documentKey(which));
    if (ui::ScrollView* scroll = contentScroll.get()) {
        scroll->stop();
        if (ui::Widget* c = scroll->content.get()) c->position = {0.0f, 0.0f};  // the document's top
    }
    entity().setActive(true);
}

void JPrivacyPolicy::showPP() { MyADManager::Instance()->ShowYszc(); }

void JPrivacyPolicy::onEnter() {
    if (auto* stores = engine().service<services::Stores>()) stores->prefs().setText(kConsentKey, kConsentValue);
    openGame();
}

void JPrivacyPolicy::openGame() { entity().setActive(false); }

void JPrivacyPolicy::onExit() { MyADManager::Instance()->ShowQuit(); }

bool JPrivacyPolicy::ConsentStored(engine::Engine& engine) {
    auto* stores = engine.service<services::Stores>();
    return stores && stores->prefs().getText(kConsentKey, "") == kConsentValue;
}
