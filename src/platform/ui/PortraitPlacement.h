#pragma once
// A second placement of a widget for portrait screens (taller than wide). The widget's own
// anchors, pivot, position and size are its landscape placement; on a portrait screen its root
// lays it out with these instead. A screen is arranged for both orientations in its content, with
// the same anchoring rules, and nothing is tied to a particular resolution:
//
//   {"type": "PortraitPlacement", "fields": {"anchor": "BottomRight", "position": [-16, 240], "size": [180, 180]}}
//
// Fields left out keep the widget's landscape values: the anchors (with the pivot), the position
// and the size are each copied from the widget at the first layout unless a scene file or one of
// the setters below gave them.

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/Widget.h"

namespace ui {

class PortraitPlacement : public engine::Component {
public:
    static void describe(engine::ComponentType<PortraitPlacement>& type);

    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f, 100.0f};

    void setAnchor(Anchor preset) {
        presetAnchors(preset, anchorMin, anchorMax, pivot);
        set_ |= kAnchors;
    }
    void setPosition(glm::vec2 value) {
        position = value;
        set_ |= kPosition;
    }
    void setSize(glm::vec2 value) {
        size = value;
        set_ |= kSize;
    }

    /// Called by the layout: fills the fields the scene did not set from the widget's landscape
    /// placement (once), and gives the widget the pivot of the orientation (the widget's rectangle
    /// and drawing take it from the widget), keeping its landscape pivot for the way back.
    void select(Widget& widget, bool portrait);

private:
    static constexpr unsigned kAnchors = 1, kPosition = 2, kSize = 4;
    unsigned set_ = 0;
    bool completed_ = false;
    bool swapped_ = false;             ///< the widget holds the portrait pivot
    glm::vec2 landscapePivot_{0.5f};
};

}  // namespace ui
