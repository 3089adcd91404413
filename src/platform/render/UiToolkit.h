#pragma once
// The UI toolkit's draw lists (ui::UiRoot, docs/ui.md) as the front end draws them.

#include <vector>

namespace engine {
class Engine;
}
namespace ui {
class DrawList;
}

namespace render {

/// Appends the lists of every active UI root of the engine, lowest sort order first (equal orders
/// in the order the roots were enabled). The lists are the roots' own: read them before the next
/// frame.
void appendUiRoots(const engine::Engine& engine, std::vector<const ui::DrawList*>& out);

}  // namespace render
