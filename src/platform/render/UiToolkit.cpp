#include "platform/render/UiToolkit.h"

#include <algorithm>

#include "platform/ui/DrawList.h"
#include "platform/ui/UiRoot.h"

namespace render {

void appendUiRoots(std::vector<const ui::DrawList*>& out) {
    std::vector<const ui::UiRoot*> roots(ui::UiRoot::activeRoots().begin(), ui::UiRoot::activeRoots().end());
    std::stable_sort(roots.begin(), roots.end(), [](const ui::UiRoot* a, const ui::UiRoot* b) { return a->sortOrder < b->sortOrder; });
    for (const ui::UiRoot* root : roots) out.push_back(&root->drawList());
}

}  // namespace render
