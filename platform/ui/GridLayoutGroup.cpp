/*
 * Reports the size a uniform grid wants along each axis, then places the children in its cells.
 * The horizontal calculation gathers the children through the base class, and the later steps read
 * that list. With the flexible constraint the vertical steps measure the rectangle's current
 * width, so the width must be settled by then.
 */
#include "ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Rounds up: 7 children in lines of 3 give (7 + 2) / 3 = 3 lines.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : a; }
}  // namespace

// A line of n cells has n - 1 gaps, so one spacing is added to the space before dividing: width
// 320 without padding, cells of 100 and spacing 10 give 330 / 110 = 3.
int GridLayoutGroup::CellsThatFit(int axis) const {
    const float size = rectTransform().rect().size()[axis];
    const float pad = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    const float step = cellSize_[axis] + spacing_[axis];
    if (!(step > 0)) return 1;
    // The small slack keeps an exact fit from losing a cell to rounding.
    const float fit = std::floor((size - pad + spacing_[axis] + 0.001f) / step);
    // The cap comes before the cast because converting a float beyond the range of int is
    // undefined.
    return std::max(1, fit > 1e6f ? 1000000 : static_cast<int>(fit));
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(rectChildren().size());
    int minColumns = 0, preferredColumns = 0;
    switch (constraint_) {
        case Constraint::FixedColumnCount: minColumns = preferredColumns = constraintCount_; break;
        case Constraint::FixedRowCount: minColumns = preferredColumns = CeilDiv(n, constraintCount_); break;
        case Constraint::Flexible:
            minColumns = 1;
            // Aims at a square: 7 children prefer 3 columns.
            preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
            break;
    }
    const float pad = static_cast<float>(padding().horizontal());
    auto width = [&](int columns) { return pad + (cellSize_.x + spacing_.x) * static_cast<float>(columns) - spacing_.x; };
    SetLayoutInputForAxis(width(minColumns), width(preferredColumns), -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(rectChildren().size());
    int rows = 0;
    switch (constraint_) {
        case Constraint::FixedColumnCount: rows = CeilDiv(n, constraintCount_); break;
        case Constraint::FixedRowCount: rows = constraintCount_; break;
        case Constraint::Flexible: rows = CeilDiv(n, CellsThatFit(0)); break;
    }
    const float height = static_cast<float>(padding().vertical()) + (cellSize_.y + spacing_.y) * static_cast<float>(rows) - spacing_.y;
    SetLayoutInputForAxis(height, height, -1, 1);
}

void GridLayoutGroup::SetCells(int axis) {
    const auto& children = rectChildren();
    const int n = static_cast<int>(children.size());
    if (axis == 0) {
        // Sizes first; positions need both axes and are set in the vertical pass.
        for (auto* child : children) SetChildAlongAxis(*child, 0, 0, cellSize_.x);
        return;
    }
    // With no children the clamps below would get an upper bound of 0 under their lower bound of
    // 1, which std::clamp does not allow.
    if (n == 0) return;
    int columns = 1, rows = 1;
    switch (constraint_) {
        case Constraint::FixedColumnCount:
            columns = constraintCount_;
            rows = CeilDiv(n, columns);
            break;
        case Constraint::FixedRowCount:
            rows = constraintCount_;
            columns = CeilDiv(n, rows);
            break;
        case Constraint::Flexible:
            columns = CellsThatFit(0);
            rows = CellsThatFit(1);
            break;
    }
    // Relies on the order of Corner: odd values are the right corners, 2 and 3 the lower ones.
    const int corner = static_cast<int>(startCorner_);
    const bool flipX = corner % 2 == 1, flipY = corner / 2 == 1;
    int perLine, actualX, actualY;
    if (startAxis_ == Axis::Horizontal) {
        perLine = columns;
        // Caps the block at what the children can use before it is aligned: 5 children, 3 columns
        // and room for 4 rows make a block of 3 by 2.
        actualX = std::clamp(columns, 1, n);
        actualY = std::clamp(rows, 1, CeilDiv(n, perLine));
    } else {
        perLine = rows;
        actualY = std::clamp(rows, 1, n);
        actualX = std::clamp(columns, 1, CeilDiv(n, perLine));
    }
    const engine::Vector2 required{static_cast<float>(actualX) * cellSize_.x + static_cast<float>(actualX - 1) * spacing_.x,
                                   static_cast<float>(actualY) * cellSize_.y + static_cast<float>(actualY - 1) * spacing_.y};
    const engine::Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        // With 3 per line, child 3 lands at x 0, y 1; a right start corner turns x into 3 - 1 - 0
        // = 2.
        int x = startAxis_ == Axis::Horizontal ? i % perLine : i / perLine;
        int y = startAxis_ == Axis::Horizontal ? i / perLine : i % perLine;
        if (flipX) x = actualX - 1 - x;
        if (flipY) y = actualY - 1 - y;
        auto& child = *children[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, 0, start.x + (cellSize_.x + spacing_.x) * static_cast<float>(x), cellSize_.x);
        SetChildAlongAxis(child, 1, start.y + (cellSize_.y + spacing_.y) * static_cast<float>(y), cellSize_.y);
    }
}

}  // namespace platform
