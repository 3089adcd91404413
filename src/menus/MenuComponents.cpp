#include "menus/MenuComponents.h"

#include "menus/AutoScroll.h"
#include "menus/ButtonComponents.h"
#include "menus/ChangeTextColor.h"
#include "menus/GameMenuReferences.h"
#include "menus/Manager_GameMenu.h"
#include "menus/MultiToggledObjects.h"
#include "menus/SelectableButton.h"
#include "menus/SelectionButtons.h"
#include "menus/SetLabelText.h"
#include "menus/SetSprite.h"
#include "menus/Slideshow.h"
#include "platform/engine/ComponentRegistry.h"

void registerMenuComponents(engine::ComponentRegistry& registry) {
    registry.add<Manager_GameMenu>("Manager_GameMenu");
    registry.add<GameMenuReferences>("GameMenuReferences");
    registry.add<Slideshow>("Slideshow");
    registry.add<AutoScroll>("AutoScroll");
    registry.add<MultiToggledObjects>("MultiToggledObjects");
    registry.add<SelectionButtons>("SelectionButtons");
    registry.add<SelectableButton>("SelectableButton");
    registry.add<SetLabelText>("SetLabelText");
    registry.add<SetSprite>("SetSprite");
    registry.add<ButtonComponents>("ButtonComponents");
    registry.add<ChangeTextColor>("ChangeTextColor");
}
