#pragma once
// Finding widgets the way a script names them: by entity path ("Canvas/HUD/Pause", or a unique
// name) or by the text a label shows ("Drive"). Only widgets shown in the latest layout count.
// A text names the control that a tap on it would press: the nearest entity at or above the
// label that hears presses or clicks (a button), else the label itself. Of several controls
// showing the text, the first one a tap on its centre would reach wins (a pop-up's button over
// a HUD button of the same text); when none is reachable, the first one.

#include <string_view>

namespace engine {
class Engine;
}

namespace ui {

class Widget;

/// The shown widget on the entity at `path`, or null.
Widget* findWidgetByPath(engine::Engine& engine, std::string_view path);
/// The control showing `text` (exact match first, then ignoring case), or null.
Widget* findWidgetByText(engine::Engine& engine, std::string_view text);
/// By path first, then by text.
Widget* findWidget(engine::Engine& engine, std::string_view target);

}  // namespace ui
