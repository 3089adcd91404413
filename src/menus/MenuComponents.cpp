/*
 * Ties the menu component classes to the names by which scene files ask for them. The full headers
 * are included because the registry's add is a template instantiated with each class, for which a
 * forward declaration would not do.
 */
#include "menus/MenuComponents.h"

#include "menus/AutoScroll.h"
#include "menus/ButtonComponents.h"
#include "menus/ChangeTextColor.h"
#include "menus/Data_GameMenu.h"
#include "menus/GUI_GameMenu.h"
#include "menus/GUI_GameMenuButtons.h"
#include "menus/Data_MainMenu.h"
#include "menus/GUI_MainMenu.h"
#include "menus/GUI_MainMenuButtons.h"
#include "menus/GameMenuReferences.h"
#include "menus/Manager_GameMenu.h"
#include "menus/Manager_MainMenu.h"
#include "menus/MultiToggledObjects.h"
#include "menus/SelectableButton.h"
#include "menus/SelectionButtons.h"
#include "menus/SetLabelText.h"
#include "menus/SetSprite.h"
#include "menus/Slideshow.h"
#include "platform/engine/ComponentRegistry.h"

// Each string is the name a scene file uses, so changing one breaks the scenes that still carry
// the old name, even if the class is renamed with it. A new menu component needs a line here
// before a scene can name it.
void registerMenuComponents(engine::ComponentRegistry& registry) {
    registry.add<Manager_GameMenu>("Manager_GameMenu");
    registry.add<GameMenuReferences>("GameMenuReferences");
    registry.add<Data_GameMenu>("Data_GameMenu");
    registry.add<GUI_GameMenu>("GUI_GameMenu");
    registry.add<GUI_GameMenuButtons>("GUI_GameMenuButtons");
    registry.add<Slideshow>("Slideshow");
    registry.add<AutoScroll>("AutoScroll");
    registry.add<MultiToggledObjects>("MultiToggledObjects");
    registry.add<SelectionButtons>("SelectionButtons");
    registry.add<SelectableButton>("SelectableButton");
    registry.add<SetLabelText>("SetLabelText");
    registry.add<SetSprite>("SetSprite");
    registry.add<ButtonComponents>("ButtonComponents");
    registry.add<ChangeTextColor>("ChangeTextColor");
    registry.add<Data_MainMenu>("Data_MainMenu");
    registry.add<Manager_MainMenu>("Manager_MainMenu");
    registry.add<GUI_MainMenu>("GUI_MainMenu");
    registry.add<GUI_MainMenuButtons>("GUI_MainMenuButtons");
}
