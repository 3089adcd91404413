#pragma once
// A control of the privacy screens: what a click on it does, chosen in the scene.

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

class JPrivacyPolicy;
class JPPDetails;
class ShowInfo;

class PrivacyButton : public engine::Component, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<PrivacyButton>& type);
    enum class Action : std::uint8_t {
        ShowThirdParty,     ///< the consent screen's document view at the sharing list
        ShowPersonalInfo,   ///< … at the collection rules
        ShowPermissions,    ///< … at the permission list
        ShowPolicyPage,     ///< the channel's privacy-policy page
        Agree,              ///< onEnter
        Quit,               ///< onExit
        HideDetails,        ///< the detail view's close button (JPPDetails.hide)
        DetailsPolicyPage,  ///< the detail view's link to the channel page (JPPDetails.show)
        CloseViewer,        ///< the document viewer's close button
    };
    Action action = Action::Agree;
    engine::Ref<JPrivacyPolicy> policy;
    engine::Ref<JPPDetails> details;
    engine::Ref<ShowInfo> viewer;

    void onClick() override;
};

DRIVESIM_ENUM_NAMES(PrivacyButton::Action, ShowThirdParty, ShowPersonalInfo, ShowPermissions, ShowPolicyPage, Agree, Quit,
                    HideDetails, DetailsPolicyPage, CloseViewer);
