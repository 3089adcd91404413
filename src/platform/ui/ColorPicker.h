#pragma once
// A colour picker: hue, saturation and value chosen on two areas. The saturation/value area
// (saturation 0…1 left to right, value 0…1 bottom to top) is tinted with the pure hue; the hue
// bar runs 0…1 bottom to top when it is taller than wide, else left to right. Pressing or
// dragging on an area (children of the picker's entity) picks there; the markers, if any, follow.
// The picker's value is the chosen colour, opaque.

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/Widget.h"

namespace ui {

/// Hue, saturation, value, each 0…1.
struct Hsv {
    float h = 0.0f, s = 0.0f, v = 1.0f;
};
Hsv rgbToHsv(const engine::Color& c);
engine::Color hsvToRgb(const Hsv& hsv, float alpha = 1.0f);

class ColorPicker final : public engine::Component, public Control, public PressHandler, public DragHandler {
public:
    static void describe(engine::ComponentType<ColorPicker>& type);  ///< the fields scene files may set
    engine::Ref<Widget> saturationValueArea;
    engine::Ref<Widget> hueBar;
    engine::Ref<Widget> saturationValueMarker;  ///< optional, a child of the area, moved to the pick
    engine::Ref<Widget> hueMarker;              ///< optional, a child of the bar
    engine::Ref<Widget> preview;                ///< optional, tinted with the value
    /// Runs with the new colour whenever the value changes, from the pointer or from setValue.
    Callbacks<engine::Color> onChanged;

    engine::Color value() const { return hsvToRgb(hsv_); }
    const Hsv& hsv() const { return hsv_; }
    /// Selects a colour (alpha is ignored); the change event runs when the colour changes.
    void setValue(const engine::Color& color);
    void setValueWithoutNotify(const engine::Color& color);
    void setHsv(const Hsv& hsv);

    void onPress(bool pressed) override;
    void onDrag(glm::vec2 delta) override;
    void onEnable() override { updateVisuals(); }

private:
    enum class Grab : std::uint8_t { None, Area, Hue };
    void apply(const Hsv& hsv, bool notify);
    void pick();
    void updateVisuals();
    Hsv hsv_{0.0f, 0.0f, 1.0f};
    Grab grab_ = Grab::None;
};

}  // namespace ui
