/*
 * Flattens the toolkit's per-root draw lists into one UiDrawList. Roots are sorted first, then
 * each root's items are appended in list order, so a later root's items follow an earlier one's.
 * The clip rectangle each item carries becomes push and pop calls around runs of items.
 */
#include "UiToolkit.h"

#include <algorithm>
#include <optional>

#include "platform/ui/DrawList.h"
#include "platform/ui/UiRoot.h"

namespace window {

void appendToolkitList(const ui::DrawList& list, UiDrawList& out) {
    std::optional<ui::Rect> open;
    // Pops the old rectangle before pushing the new one, so at most one is open and clips never
    // nest. Items clipped A, A, none, B give push A, pop, push B, and the last pop comes after the
    // loop.
    const auto clipTo = [&](bool clipped, const ui::Rect& rect) {
        const std::optional<ui::Rect> wanted = clipped ? std::optional<ui::Rect>(rect) : std::nullopt;
        const bool same = wanted.has_value() == open.has_value() &&
                          (!wanted || (wanted->x == open->x && wanted->y == open->y && wanted->width == open->width &&
                                       wanted->height == open->height));
        if (same) return;
        if (open) out.popClip();
        if (wanted) out.pushClip({wanted->x, wanted->y, wanted->width, wanted->height});
        open = wanted;
    };
    for (const ui::DrawItem& item : list.items()) {
        if (item.kind == ui::DrawItem::Kind::Quad) {
            const ui::DrawQuad& q = list.quad(item);
            clipTo(q.clipped, q.clip);
            UiQuad quad;
            for (int i = 0; i < 4; ++i) {
                quad.corners[i] = q.corners[i];
                quad.uvs[i] = q.uvs[i];
            }
            quad.color = q.color;
            quad.texture = std::string(q.texture);
            out.addQuad(std::move(quad));
        } else {
            const ui::DrawText& t = list.text(item);
            clipTo(t.clipped, t.clip);
            out.addText({std::string(t.text), t.position, t.size, t.color, std::string(t.font)});
        }
    }
    // Without this pop, the last item's clip would carry over to the next root appended to the
    // same list.
    if (open) out.popClip();
}

void appendUiRoots(const engine::Engine& engine, UiDrawList& out) {
    const auto active = ui::UiRoot::activeRoots(engine);
    std::vector<const ui::UiRoot*> roots(active.begin(), active.end());
    // The stable sort keeps roots of equal sortOrder in the order activeRoots gave them.
    std::stable_sort(roots.begin(), roots.end(), [](const ui::UiRoot* a, const ui::UiRoot* b) { return a->sortOrder < b->sortOrder; });
    for (const ui::UiRoot* root : roots) appendToolkitList(root->drawList(), out);
}

}  // namespace window
