/*
 * Keeps the chosen colour as hue, saturation and value, and converts to RGB when it is read.
 * Setters and pointer picks all end in one step that clamps the values, refreshes the widgets and,
 * if asked, notifies. A press decides which area is held, and later drags go on picking there even
 * outside its bounds.
 */
#include "platform/ui/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiRoot.h"

namespace ui {

Hsv rgbToHsv(const engine::Color& c) {
    const float maxC = std::max({c.r, c.g, c.b});
    const float minC = std::min({c.r, c.g, c.b});
    const float d = maxC - minC;
    Hsv out;
    out.v = maxC;
    out.s = maxC > 0.0f ? d / maxC : 0.0f;
    // Greys leave here with hue 0, which also keeps the divisions by d below away from zero.
    if (d <= 0.0f) {
        out.h = 0.0f;
    } else if (maxC == c.r) {
        // Adding 6 before the remainder keeps the hue from going negative: (1, 0, 0.5) gives −0.5
        // + 6 = 5.5 sixths, about 0.917.
        out.h = std::fmod((c.g - c.b) / d + 6.0f, 6.0f) / 6.0f;
    } else if (maxC == c.g) {
        out.h = ((c.b - c.r) / d + 2.0f) / 6.0f;
    } else {
        out.h = ((c.r - c.g) / d + 4.0f) / 6.0f;
    }
    return out;
}

engine::Color hsvToRgb(const Hsv& hsv, float alpha) {
    // Only the fraction of the hue counts, so 1 gives the same red as 0. A hue of 0.25 at full
    // saturation and value becomes 1.5: sector 1 with x = 0.5, which yields (0.5, 1, 0).
    const float h = (hsv.h - std::floor(hsv.h)) * 6.0f;
    const float c = hsv.v * hsv.s;
    const float x = c * (1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f));
    const float m = hsv.v - c;
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    return {r + m, g + m, b + m, alpha};
}

void ColorPicker::setValue(const engine::Color& color) {
    // The hue of a grey is undefined: keep the current one so the bar does not jump.
    Hsv next = rgbToHsv(color);
    if (next.s <= 0.0f || next.v <= 0.0f) next.h = hsv_.h;
    apply(next, true);
}

void ColorPicker::setValueWithoutNotify(const engine::Color& color) {
    Hsv next = rgbToHsv(color);
    if (next.s <= 0.0f || next.v <= 0.0f) next.h = hsv_.h;
    apply(next, false);
}

void ColorPicker::setHsv(const Hsv& hsv) { apply(hsv, true); }

void ColorPicker::apply(const Hsv& hsv, bool notify) {
    const engine::Color before = value();
    // Hue is clamped here, not wrapped: 1.2 becomes 1.
    hsv_ = {std::clamp(hsv.h, 0.0f, 1.0f), std::clamp(hsv.s, 0.0f, 1.0f), std::clamp(hsv.v, 0.0f, 1.0f)};
    updateVisuals();
    // The comparison is between RGB colours, so a new hue on a grey moves the marker without
    // running the callbacks. They run after the widgets are up to date.
    if (notify && !(value() == before)) onChanged.invoke(value());
}

void ColorPicker::updateVisuals() {
    if (Widget* area = saturationValueArea.get()) area->color = hsvToRgb({hsv_.h, 1.0f, 1.0f});
    if (Widget* m = saturationValueMarker.get()) {
        m->anchorMin = m->anchorMax = {hsv_.s, hsv_.v};
        m->position = {0.0f, 0.0f};
    }
    if (Widget* m = hueMarker.get()) {
        const Widget* bar = hueBar.get();
        // A square bar, or none at all, counts as vertical.
        const bool vertical = !bar || bar->size.y >= bar->size.x;
        m->anchorMin = m->anchorMax = vertical ? glm::vec2(0.5f, hsv_.h) : glm::vec2(hsv_.h, 0.5f);
        m->position = {0.0f, 0.0f};
    }
    if (Widget* p = preview.get()) p->color = value();
}

void ColorPicker::pick() {
    EventSystem* events = EventSystem::current(engine());
    const PointerState* p = events ? events->currentPointer() : nullptr;
    if (!p) return;
    const auto localUnit = [&](const Widget& w) {
        const UiRoot* root = w.root();
        const glm::vec2 ui = root ? root->camera().screenToUi(p->position) : p->position;
        const glm::vec2 local = w.toRoot().inverse().apply(ui);
        const Rect r = w.localRect();
        // Clamping holds the pick at the edge when the pointer leaves the area, and the tiny
        // minimum size avoids dividing by zero. In an area 200 wide, a pointer 50 from the left
        // gives 0.25.
        return glm::clamp((local - r.min()) / glm::max(r.size(), glm::vec2(1e-6f)), glm::vec2(0.0f), glm::vec2(1.0f));
    };
    if (grab_ == Grab::Area) {
        if (const Widget* area = saturationValueArea.get()) {
            const glm::vec2 t = localUnit(*area);
            apply({hsv_.h, t.x, t.y}, true);
        }
    } else if (grab_ == Grab::Hue) {
        if (const Widget* bar = hueBar.get()) {
            const glm::vec2 t = localUnit(*bar);
            const bool vertical = bar->computedSize().y >= bar->computedSize().x;
            apply({vertical ? t.y : t.x, hsv_.s, hsv_.v}, true);
        }
    }
}

void ColorPicker::onPress(bool pressed) {
    // Cleared first, so after a release, or a press outside both areas, drags change nothing.
    grab_ = Grab::None;
    if (!pressed) return;
    EventSystem* events = EventSystem::current(engine());
    const PointerState* p = events ? events->currentPointer() : nullptr;
    if (!p) return;
    if (const Widget* area = saturationValueArea.get(); area && area->isShown() && area->containsScreenPoint(p->position)) {
        grab_ = Grab::Area;
    } else if (const Widget* bar = hueBar.get(); bar && bar->isShown() && bar->containsScreenPoint(p->position)) {
        grab_ = Grab::Hue;
    }
    // Picks at once, so a press without a drag already changes the colour.
    pick();
}

// The movement is ignored: the pointer's current position is read afresh, so errors cannot add up
// over a long drag.
void ColorPicker::onDrag(glm::vec2) { pick(); }

void ColorPicker::describe(engine::ComponentType<ColorPicker>& type) {
    // The value property goes through the silent setter, so setting it this way does not run the
    // change callbacks.
    type.enabledProperty()
        .field("saturationValueArea", &ColorPicker::saturationValueArea)
        .field("hueBar", &ColorPicker::hueBar)
        .field("saturationValueMarker", &ColorPicker::saturationValueMarker)
        .field("hueMarker", &ColorPicker::hueMarker)
        .field("preview", &ColorPicker::preview)
        .property<engine::Color>("value", [](ColorPicker& p, const engine::Color& c) { p.setValueWithoutNotify(c); });
}

}  // namespace ui
