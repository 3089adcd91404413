/*
 * Carries out a click on a privacy control by calling the screen, detail view or viewer that its
 * action concerns. The three references are independent: an action uses only its own, so a control
 * needs just that one bound, and an unbound one makes the click do nothing. The consent rules
 * themselves stay in JPrivacyPolicy.
 */
#include "publisher/PrivacyButton.h"

#include "platform/engine/ComponentRegistry.h"
#include "publisher/JPPDetails.h"
#include "publisher/JPrivacyPolicy.h"
#include "publisher/ShowInfo.h"

void PrivacyButton::describe(engine::ComponentType<PrivacyButton>& type) {
    type.field("action", &PrivacyButton::action)
        .field("policy", &PrivacyButton::policy)
        .field("details", &PrivacyButton::details)
        .field("viewer", &PrivacyButton::viewer);
}

void PrivacyButton::onClick() {
    JPrivacyPolicy* screen = policy.get();
    // A document link shows the document, then its view (two bindings of one control).
    auto showDocument = [screen](JPrivacyPolicy::ShowContent which) {
        if (!screen) return;
        // The text is set before the view is activated, so the view opens on the chosen document,
        // not on the previous one.
        screen->ShowInfo(which);
        if (engine::Entity* view = screen->view.get()) view->setActive(true);
    };
    switch (action) {
        case Action::ShowThirdParty: return showDocument(JPrivacyPolicy::ShowContent::第三方);
        case Action::ShowPersonalInfo: return showDocument(JPrivacyPolicy::ShowContent::个人信息搜集);
        case Action::ShowPermissions: return showDocument(JPrivacyPolicy::ShowContent::权限清单);
        case Action::ShowPolicyPage:
            if (screen) screen->showPP();
            return;
        case Action::Agree:
            if (screen) screen->onEnter();
            return;
        case Action::Quit:
            if (screen) screen->onExit();
            return;
        case Action::HideDetails:
            // This and the next case go through `details`, so they work without a bound `policy`.
            if (JPPDetails* d = details.get()) d->hide();
            return;
        case Action::DetailsPolicyPage:
            if (JPPDetails* d = details.get()) d->show();
            return;
        case Action::CloseViewer:
            // Closing goes through the same call as opening, so it also returns the text to its
            // top.
            if (ShowInfo* v = viewer.get()) v->SetInfoAndSetActive("", false);
            return;
    }
}
