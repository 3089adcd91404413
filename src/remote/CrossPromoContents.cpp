/*
 * Fills the promotion pop-up from the fetched remote data each time it is enabled, and opens the
 * remote link on a click. Data that changes while the pop-up is open does not alter its texts or
 * image, but a click reads the link afresh.
 */
#include "remote/CrossPromoContents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "remote/FirebaseRemoteConfigManager.h"

void CrossPromoContents::describe(engine::ComponentType<CrossPromoContents>& type) {
    type.field("Images", &CrossPromoContents::Images)
        .field("PopupHeaderLabel", &CrossPromoContents::PopupHeaderLabel)
        .field("PromoLabel", &CrossPromoContents::PromoLabel)
        .field("PromoImage", &CrossPromoContents::PromoImage);
}

void CrossPromoContents::onEnable() {
    const FirebaseData& data = FirebaseRemoteConfigManager::fetchedData();
    if (!data.crosspromo_enabled) return;
    if (ui::Label* header = PopupHeaderLabel.get()) header->setText(data.crosspromo_description);
    if (ui::Label* label = PromoLabel.get()) label->setText(data.crosspromo_description);
    const int index = data.crosspromo_image_id;
    // The sign is tested before the cast, which would turn -1 into a huge index. With three images
    // only 0 to 2 are accepted; otherwise the sprite keeps its image.
    if (index >= 0 && static_cast<std::size_t>(index) < Images.size()) {
        if (ui::Sprite* image = PromoImage.get()) image->setSpriteName(Images[static_cast<std::size_t>(index)]);
    }
}

void CrossPromoContents::ClickButton() {
    const FirebaseData& data = FirebaseRemoteConfigManager::fetchedData();
    if (!data.crosspromo_enabled || data.crosspromo_link.empty()) return;
    (void)engine().application().openUrl(data.crosspromo_link);  // refused schemes are logged there
}
