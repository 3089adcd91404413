#pragma once
// Shows the promotion pop-up from the remote JSON's promoted-link data: when that data is
// enabled, once per application run, or each time an activator is enabled when it asks to be
// shown constantly.

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

class CrossPromoActivator : public engine::Component {
public:
    engine::Ref<engine::Entity> CrossPromoPopUp;
    bool ShownInActive = false;
    bool Remote = false;
    bool remoteConstantly = false;

    /// Shared by every activator; false at the start of each run.
    static bool& AlreadyShownInSession();

    void onEnable() override { ShownInActive = false; }
    void onLateFrame() override;
    void CloseCrossPromo();

    static void describe(engine::ComponentType<CrossPromoActivator>& type);

private:
    void setShown(bool shown);
};
