#pragma once
// A panel groups widgets: its colour (alpha included) tints everything below it, and with `clip`
// set its rectangle clips what is drawn and hit below it. A panel draws nothing itself; give it
// a sprite child for a background.

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Widget.h"

namespace ui {

class Panel : public Widget {
public:
    /// The fields scene files may set: the widget's and `clip`.
    static void describe(engine::ComponentType<Panel>& type) {
        type.inherit<Widget>().field("clip", &Panel::clip);
    }
    bool clip = false;  ///< draw and hit descendants only inside this panel's rectangle

    /// The alpha inherited by everything below the panel (the colour's alpha).
    float alpha() const { return color.a; }
    void setAlpha(float value) { color.a = value; }
};

}  // namespace ui
