#pragma once
// The UI toolkit's draw lists (ui::UiRoot, docs/ui.md) into the front end's.

#include "UiDrawList.h"

namespace engine {
class Engine;
}
namespace ui {
class DrawList;
}

namespace window {

/// Appends one root's list: its quads and text runs in order, each run of items under the same
/// clip rectangle inside a push/pop pair. Texture paths and texts are copied.
void appendToolkitList(const ui::DrawList& list, UiDrawList& out);
/// Appends the lists of every active UI root of the engine, lowest sort order first (equal orders
/// in the order the roots were enabled).
void appendUiRoots(const engine::Engine& engine, UiDrawList& out);

}  // namespace window
