/*
 * Polls the fetched remote data in onLateFrame and opens the promotion pop-up when allowed, so
 * data that arrives after enabling still takes effect. ShownInActive limits this to once per
 * enabling, while the run-wide flag is shared between activators.
 */
#include "remote/CrossPromoActivator.h"

#include "core/RunStatics.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "remote/FirebaseRemoteConfigManager.h"

void CrossPromoActivator::describe(engine::ComponentType<CrossPromoActivator>& type) {
    type.field("CrossPromoPopUp", &CrossPromoActivator::CrossPromoPopUp);
}

bool& CrossPromoActivator::AlreadyShownInSession() {
    struct State {
        bool shown = false;
    };
    return runStatics<State>().shown;
}

void CrossPromoActivator::onLateFrame() {
    const FirebaseData& data = FirebaseRemoteConfigManager::fetchedData();
    remoteConstantly = data.crosspromo_constantly_show;
    Remote = data.crosspromo_enabled;
    // Without ShownInActive, a constantly shown pop-up would reopen on the frame after
    // CloseCrossPromo.
    if (Remote && (remoteConstantly || !AlreadyShownInSession()) && !ShownInActive) {
        setShown(entity().activeInHierarchy());
        ShownInActive = true;
        AlreadyShownInSession() = true;
    }
}

void CrossPromoActivator::CloseCrossPromo() { setShown(false); }

void CrossPromoActivator::setShown(bool shown) {
    // An unset reference is ignored, and setActive is called only on a real change.
    if (engine::Entity* popUp = CrossPromoPopUp.get(); popUp && popUp->activeSelf() != shown) popUp->setActive(shown);
}
