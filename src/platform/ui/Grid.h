#pragma once
// A grid: arranges the entity's children in cells of a fixed size, from the top-left corner of
// the rectangle the children are laid out in (the grid's widget, or the one its entity passes
// on). Each child's anchors are set to that corner and its position centres it in its cell.
// Repositions when enabled and when asked; it does not watch its children.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/Transform.h"

namespace ui {

enum class GridArrangement : std::uint8_t {
    Horizontal,  ///< fill a row left to right, then the next row down
    Vertical,    ///< fill a column top to bottom, then the next column right
};
enum class GridSorting : std::uint8_t { None, Alphabetic, Custom };

class Grid final : public engine::Component {
public:
    static void describe(engine::ComponentType<Grid>& type);  ///< the fields scene files may set
    glm::vec2 cellSize{100.0f, 100.0f};  ///< UI units
    /// Cells per line (a row when Horizontal, a column when Vertical); 0 puts all in one line.
    int perLine = 0;
    GridArrangement arrangement = GridArrangement::Horizontal;
    GridSorting sorting = GridSorting::None;
    bool hideInactive = true;  ///< inactive children take no cell
    /// For GridSorting::Custom: true when `a` comes before `b`.
    std::function<bool(const engine::Transform& a, const engine::Transform& b)> compare;

    /// Places the children now.
    void reposition();
    /// The children in cell order (active ones only when hideInactive).
    std::vector<engine::Transform*> children() const;
    /// The area the cells cover, UI units, from the last reposition.
    glm::vec2 contentSize() const { return contentSize_; }

    void onEnable() override { reposition(); }

private:
    glm::vec2 contentSize_{0.0f};
};

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::GridArrangement, Horizontal, Vertical);
DRIVESIM_ENUM_NAMES(ui::GridSorting, None, Alphabetic, Custom);
