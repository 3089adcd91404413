/*
 * Gathers pointers to the active UI roots' draw lists, sorting a local copy of the root pointers
 * by sortOrder and appending to out without clearing what it already holds.
 */
#include "platform/render/UiToolkit.h"

#include <algorithm>

#include "platform/ui/DrawList.h"
#include "platform/ui/UiRoot.h"

namespace render {

void appendUiRoots(const engine::Engine& engine, std::vector<const ui::DrawList*>& out) {
    const auto active = ui::UiRoot::activeRoots(engine);
    std::vector<const ui::UiRoot*> roots(active.begin(), active.end());
    std::stable_sort(roots.begin(), roots.end(), [](const ui::UiRoot* a, const ui::UiRoot* b) { return a->sortOrder < b->sortOrder; });
    for (const ui::UiRoot* root : roots) out.push_back(&root->drawList());
}

}  // namespace render
