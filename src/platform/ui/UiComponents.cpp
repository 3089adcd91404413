/*
 * Binds each UI component type to the string by which scene and template files select it; those
 * strings are part of the file format, so changing one breaks every file that uses it.
 */
#include "platform/ui/UiComponents.h"

#include "platform/ui/Ui.h"

namespace ui {

void registerUiComponents(engine::ComponentRegistry& registry) {
    registry.add<Widget>("Widget");
    registry.add<Panel>("Panel");
    registry.add<PortraitPlacement>("PortraitPlacement");
    registry.add<UiRoot>("UiRoot");
    registry.add<Label>("Label");
    registry.add<Sprite>("Sprite");
    registry.add<Button>("Button");
    registry.add<Toggle>("Toggle");
    registry.add<ToggleGroup>("ToggleGroup");
    registry.add<Slider>("Slider");
    registry.add<ColorPicker>("ColorPicker");
    registry.add<EventSystem>("EventSystem");
    registry.add<Grid>("Grid");
    registry.add<ScrollView>("ScrollView");
    registry.add<CenterOnChild>("CenterOnChild");
    registry.add<DragScroll>("DragScroll");
    // Tween has no entry: its apply is pure virtual, so only the concrete tweens can be created.
    registry.add<TweenColor>("TweenColor");
    registry.add<TweenRotation>("TweenRotation");
    registry.add<TweenPosition>("TweenPosition");
    registry.add<TweenScale>("TweenScale");
}

}  // namespace ui
