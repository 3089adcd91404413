#pragma once
// A slider: a value 0…1 set by pressing or dragging along the slider's own rectangle. The fill
// sprite's fill amount and the handle's anchors follow the value.

#include <cstdint>

#include "platform/engine/FieldCodec.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/Selectable.h"

namespace ui {

class Sprite;

enum class SliderDirection : std::uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public DragHandler {
public:
    static void describe(engine::ComponentType<Slider>& type);  ///< the fields scene files may set
    engine::Ref<Sprite> fill;     ///< its fill amount becomes the value; may be absent
    engine::Ref<Widget> handle;   ///< a child moved along the slider (its anchors follow the value)
    SliderDirection direction = SliderDirection::LeftToRight;
    /// Runs with the new value whenever it changes, from the pointer or from setValue.
    Callbacks<float> onChanged;

    float value() const { return value_; }
    /// Clamped to 0…1; the change event runs when the value actually changes.
    void setValue(float value);
    void setValueWithoutNotify(float value);

    void onPress(bool pressed) override;
    void onDrag(glm::vec2 delta) override;
    void onEnable() override;

private:
    void apply(float value, bool notify);
    void followPointer();
    void updateVisuals();
    float value_ = 0.0f;
};

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::SliderDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom);
