#include "menus/MenuComponents.h"

#include "ads/Manager_Ads.h"
#include "menus/GameMenuReferences.h"
#include "menus/Manager_GameMenu.h"
#include "platform/engine/ComponentRegistry.h"
#include "workshop/Manager_Workshop.h"

void registerMenuComponents(engine::ComponentRegistry& registry) {
    registry.add<Manager_GameMenu>("Manager_GameMenu");
    registry.add<GameMenuReferences>("GameMenuReferences");
    registry.add<Manager_Workshop>("Manager_Workshop");
    // The ads facade's place until the advertising package registers its own components.
    registry.add<Manager_Ads>("Manager_Ads");
}
