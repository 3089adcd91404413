#include "platform/ui/WidgetLookup.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/Engine.h"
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
}  // namespace

Widget* findWidgetByPath(engine::Engine& engine, std::string_view path) {
    engine::Entity* entity = engine.find(path);
    Widget* w = entity ? entity->getComponent<Widget>() : nullptr;
    return w && w->isShown() ? w : nullptr;
}

Widget* findWidgetByText(engine::Engine& engine, std::string_view text) {
    const auto labels = engine.findComponents<Label>();
    for (Label* label : labels) {
        if (label->isShown() && label->text() == text) return controlOf(*label);
    }
    for (Label* label : labels) {
        if (label->isShown() && equalsIgnoreCase(label->text(), text)) return controlOf(*label);
    }
    return nullptr;
}

Widget* findWidget(engine::Engine& engine, std::string_view target) {
    if (Widget* w = findWidgetByPath(engine, target)) return w;
    return findWidgetByText(engine, target);
}

}  // namespace ui
