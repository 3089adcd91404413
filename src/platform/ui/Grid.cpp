/*
 * Turns the list that children() filters and sorts into cell indices, and writes anchors and
 * position straight into the Widgets found there. reposition() builds that list afresh, so a new
 * order, activity or cell size shows only after the next call. It also updates the area that
 * contentSize() returns.
 */
#include "platform/ui/Grid.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "platform/ui/Widget.h"

namespace ui {

std::vector<engine::Transform*> Grid::children() const {
    std::vector<engine::Transform*> out;
    for (engine::Transform* child : transform().children()) {
        if (!child->entity().isAlive()) continue;
        if (hideInactive && !child->entity().activeSelf()) continue;
        out.push_back(child);
    }
    if (sorting == GridSorting::Alphabetic) {
        // A stable sort keeps children with equal names in their transform order.
        std::stable_sort(out.begin(), out.end(), [](const engine::Transform* a, const engine::Transform* b) {
            return a->entity().name() < b->entity().name();
        });
    } else if (sorting == GridSorting::Custom && compare) {
        std::stable_sort(out.begin(), out.end(), [this](const engine::Transform* a, const engine::Transform* b) { return compare(*a, *b); });
    }
    return out;
}

void Grid::reposition() {
    const auto cells = children();
    int columns = 0, rows = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int n = static_cast<int>(i);
        int col = 0, row = 0;
        if (arrangement == GridArrangement::Horizontal) {
            // With perLine 3, index 7 gives column 1 and row 2.
            col = perLine > 0 ? n % perLine : n;
            row = perLine > 0 ? n / perLine : 0;
        } else {
            row = perLine > 0 ? n % perLine : n;
            col = perLine > 0 ? n / perLine : 0;
        }
        columns = std::max(columns, col + 1);
        rows = std::max(rows, row + 1);
        // A child without a Widget has already been counted, so its cell stays blank.
        Widget* w = cells[i]->entity().getComponent<Widget>();
        if (!w) continue;
        // Rows go down while y goes up, hence the minus: column 1, row 2 of 100 by 100 cells
        // centres at (150, -250).
        const glm::vec2 cellCentre((static_cast<float>(col) + 0.5f) * cellSize.x, -(static_cast<float>(row) + 0.5f) * cellSize.y);
        w->anchorMin = w->anchorMax = {0.0f, 1.0f};
        // Pivot (0, 1) with size 40 by 20 shifts the position by (-20, 10) from the cell centre.
        w->position = cellCentre + (w->pivot - glm::vec2(0.5f)) * w->size;
    }
    contentSize_ = {static_cast<float>(columns) * cellSize.x, static_cast<float>(rows) * cellSize.y};
}

void Grid::describe(engine::ComponentType<Grid>& type) {
    type.enabledProperty()
        .field("cellSize", &Grid::cellSize)
        .field("perLine", &Grid::perLine)
        .field("arrangement", &Grid::arrangement)
        .field("sorting", &Grid::sorting)
        .field("hideInactive", &Grid::hideInactive);
}

}  // namespace ui
