#pragma once
// The UI toolkit's draw lists (ui::UiRoot, docs/ui.md) as the front end draws them.

#include <vector>

namespace ui {
class DrawList;
}

namespace render {

/// Appends the lists of every active UI root, lowest sort order first (equal orders in the order
/// the roots were enabled). The lists are the roots' own: read them before the next frame.
void appendUiRoots(std::vector<const ui::DrawList*>& out);

}  // namespace render
