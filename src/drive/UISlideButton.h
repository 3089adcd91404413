#pragma once
// A HUD button that takes a press over when a held finger slides onto it from another object:
// the other object is released (its look back to normal) and this button is pressed. A finger
// sliding off it leaves it pressed until the finger is lifted or slides onto another slide button.

#include "platform/ui/Button.h"

class UISlideButton : public ui::Button {
public:
    static void describe(engine::ComponentType<UISlideButton>& type);  ///< the fields scene files may set
    void onDragOver() override;
    void onDragOut() override {}
};
