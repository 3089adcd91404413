#include "platform/ui/WidgetLookup.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Label.h"

namespace ui {

namespace {
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

Widget* controlOf(Label& label) {
    engine::Entity* receiver = EventSystem::findReceiver(&label.entity(), kPress | kClick);
    Widget* w = receiver ? receiver->getComponent<Widget>() : nullptr;
    return w && w->isShown() ? w : &label;
}

/// Whether a tap on the control's centre lands on it (or on something inside it), rather than
/// on a widget drawn over it: a pop-up's backdrop covers the HUD's buttons.
bool reachable(engine::Engine& engine, Widget& control) {
    const EventSystem* events = EventSystem::current(engine);
    if (!events) return true;
    for (engine::Entity* hit = events->raycast(control.screenCenter()); hit; ) {
        if (hit == &control.entity()) return true;
        engine::Transform* parent = hit->transform().parent();
        hit = parent ? &parent->entity() : nullptr;
    }
    return false;
}

/// The first match that a tap would reach, else the first match; null without one.
template <class Matches>
Widget* pick(engine::Engine& engine, const std::vector<Label*>& labels, Matches matches) {
    Widget* covered = nullptr;
    for (Label* label : labels) {
        if (!label->isShown() || !matches(label->text())) continue;
        Widget* control = controlOf(*label);
        if (reachable(engine, *control)) return control;
        if (!covered) covered = control;
    }
    return covered;
}
}  // namespace

Widget* findWidgetByPath(engine::Engine& engine, std::string_view path) {
    engine::Entity* entity = engine.find(path);
    Widget* w = entity ? entity->getComponent<Widget>() : nullptr;
    return w && w->isShown() ? w : nullptr;
}

Widget* findWidgetByText(engine::Engine& engine, std::string_view text) {
    const auto labels = engine.findComponents<Label>();
    if (Widget* w = pick(engine, labels, [text](std::string_view shown) { return shown == text; })) return w;
    return pick(engine, labels, [text](std::string_view shown) { return equalsIgnoreCase(shown, text); });
}

Widget* findWidget(engine::Engine& engine, std::string_view target) {
    if (Widget* w = findWidgetByPath(engine, target)) return w;
    return findWidgetByText(engine, target);
}

}  // namespace ui
