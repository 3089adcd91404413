/*
 * Shows one of three privacy documents in a panel that starts hidden and outlives scene loads.
 * onCreate finds the text label and registers a back-key handler; SetInfoAndSetActive then does
 * both the opening and the closing. Texts are set as keys, and the label's height is fitted to its
 * text in the late frame. onDestroy takes the handler back out.
 */
#include "publisher/ShowInfo.h"

#include "notify/AndroidBackButton.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Label.h"
#include "platform/ui/Widget.h"
#include "platform/ui/ScrollView.h"
#include "publisher/CanvasFit.h"
#include "publisher/InfoLink.h"

void ShowInfo::describe(engine::ComponentType<ShowInfo>& type) {
    type.field("panel", &ShowInfo::panel)
        .field("_Scroll", &ShowInfo::_Scroll)
        .field("title", &ShowInfo::title)
        .field("个人信息清单", &ShowInfo::个人信息清单)
        .field("第三方信息清单", &ShowInfo::第三方信息清单)
        .field("权限清单", &ShowInfo::权限清单)
        .field("tabColor", &ShowInfo::tabColor)
        .field("selectedTabColor", &ShowInfo::selectedTabColor);
}

void ShowInfo::onCreate() {
    engine().keepAcrossLoads(entity());
    // Without a scroll view `_text` stays empty, and the code that uses it skips its step.
    if (ui::ScrollView* scroll = _Scroll.get()) _text = engine::Ref<ui::Label>(scroll->entity().getComponentInChildren<ui::Label>(true));
    if (engine::Entity* p = panel.get()) p->setActive(false);
    // The back key closes the open viewer instead of reaching the menu under it.
    backKeyHandler_ = AndroidBackButton::AddFrontHandler([self = engine::Ref<ShowInfo>(this)] {
        // Resolved at each press instead of capturing `this`, so a press after the viewer is gone
        // yields null and is passed on.
        ShowInfo* viewer = self.get();
        // shown() reads only the panel's own flag; the second test also lets the press through
        // when the viewer's entity or a parent is inactive.
        if (!viewer || !viewer->shown() || !viewer->entity().activeInHierarchy()) return false;
        viewer->SetInfoAndSetActive("", false);
        return true;
    });
}

void ShowInfo::onDestroy() {
    // 0 means no handler is registered; the reset below makes a second call harmless.
    if (backKeyHandler_ != 0) AndroidBackButton::RemoveFrontHandler(backKeyHandler_);
    backKeyHandler_ = 0;
}

void ShowInfo::onLateFrame() {
    if (ui::Label* text = _text.get()) FitLabelHeightToText(*text, measuredText_);
}

// The tab of the document shown stands out; the others keep the tabs' tint.
void ShowInfo::markTabs(const std::string& id) {
    engine::Entity* p = panel.get();
    if (!p) return;
    for (InfoLink* link : p->getComponentsInChildren<InfoLink>(true)) {
        if (auto* look = link->getComponent<ui::Widget>()) look->color = link->linkId == id ? selectedTabColor : tabColor;
    }
}

ui::Label* ShowInfo::textLabel() const { return _text.get(); }

bool ShowInfo::shown() const {
    const engine::Entity* p = panel.get();
    return p && p->activeSelf();
}

void ShowInfo::SetInfoAndSetActive(const std::string& id, bool isActive) {
    // Stays null for an unknown id, which then leaves the text, title and tabs as they were.
    const std::string* document = nullptr;
    if (id == kPersonalInfo) document = &个人信息清单;
    if (id == kThirdParty) document = &第三方信息清单;
    if (id == kPermissions) document = &权限清单;
    if (document) {
        if (ui::Label* text = _text.get()) text->setKey(*document);
        if (ui::Label* t = title.get()) t->setKey(id);
        markTabs(id);
    }
    if (ui::ScrollView* scroll = _Scroll.get()) {
        // Stopped before the content is moved, so that scrolling still under way does not carry it
        // off the top again.
        scroll->stop();
        if (ui::Widget* c = scroll->content.get()) c->position = {0.0f, 0.0f};  // normalized (0, 1): the top
    }
    // Comes last, so an opening panel appears with its document and scroll position already set.
    if (engine::Entity* p = panel.get()) p->setActive(isActive);
}
