#pragma once
// How widgets hear the pointer. Two ways, which may be mixed:
//
//  - a component on the widget's entity implements one or more of these interfaces
//      class GUI_DriveButtons : public engine::Component, public ui::PressHandler, public ui::ClickHandler
//  - code adds callbacks to the widget's event lists: `widget->events().click.add(…)`.
//
// An event goes to the entity of the topmost widget under the pointer that takes input, or, when
// nothing there listens to that kind of event, to its nearest ancestor that does (a drag on a
// button inside a scroll view scrolls the view). On one entity the toolkit's own controls hear it
// first, then the widget's callbacks, then other components in the order they were added.
// Drag deltas are screen pixels.

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/ui/Callbacks.h"

namespace ui {

/// Kinds of pointer events, as a mask.
enum PointerEventKind : std::uint8_t {
    kPress = 1 << 0,     ///< press and release
    kClick = 1 << 1,     ///< press and release on the same object
    kDrag = 1 << 2,      ///< drag start, drag, drag end
    kDragOver = 1 << 3,  ///< a held pointer moves onto or off the object
    kHover = 1 << 4,     ///< the mouse enters or leaves the object
};

class PressHandler {
public:
    virtual ~PressHandler() = default;
    /// True when a pointer goes down on the object, false when it is released (anywhere) or the
    /// press is taken over.
    virtual void onPress(bool pressed) = 0;
};

class ClickHandler {
public:
    virtual ~ClickHandler() = default;
    virtual void onClick() = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    /// Once the pointer has moved past the drag threshold from where it went down.
    virtual void onDragStart() {}
    /// Every frame the dragging pointer moves; `delta` in screen pixels.
    virtual void onDrag(glm::vec2 delta) = 0;
    /// When the dragging pointer is released.
    virtual void onDragEnd() {}
};

class DragOverHandler {
public:
    virtual ~DragOverHandler() = default;
    /// A held pointer (pressing anything, or nothing) moved onto this object.
    virtual void onDragOver() = 0;
    /// A held pointer moved off this object.
    virtual void onDragOut() = 0;
};

class HoverHandler {
public:
    virtual ~HoverHandler() = default;
    /// The mouse entered (true) or left (false) the object.
    virtual void onHover(bool over) = 0;
};

/// Callback lists on a widget, one per event.
struct WidgetEvents {
    Callbacks<bool> press;
    Callbacks<> click;
    Callbacks<> dragStart;
    Callbacks<glm::vec2> drag;
    Callbacks<> dragEnd;
    Callbacks<> dragOver;
    Callbacks<> dragOut;
    Callbacks<bool> hover;

    /// The kinds that have at least one callback.
    std::uint8_t kinds() const {
        std::uint8_t k = 0;
        if (!press.empty()) k |= kPress;
        if (!click.empty()) k |= kClick;
        if (!dragStart.empty() || !drag.empty() || !dragEnd.empty()) k |= kDrag;
        if (!dragOver.empty() || !dragOut.empty()) k |= kDragOver;
        if (!hover.empty()) k |= kHover;
        return k;
    }
};

/// Marks the toolkit's own controls, which hear an event before other components of the entity
/// (so a toggle already has its new value when a component's onClick runs).
class Control {
public:
    virtual ~Control() = default;
};

}  // namespace ui
