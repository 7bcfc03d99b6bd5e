#pragma once

// Children in cells of one size, filled row by row (or column by column) from a start corner.
// The constraint fixes the number of columns or rows; flexible fits as many columns as the width
// allows.

#include "ui/LayoutGroup.h"

namespace platform {

class GridLayoutGroup : public engine::Cloneable<GridLayoutGroup, LayoutGroup> {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    engine::Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(engine::Vector2 size) { SetField(cellSize_, size); }
    engine::Vector2 spacing() const { return spacing_; }
    void SetSpacing(engine::Vector2 spacing) { SetField(spacing_, spacing); }
    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner corner) { SetField(startCorner_, corner); }
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis axis) { SetField(startAxis_, axis); }
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint constraint) { SetField(constraint_, constraint); }
    // At least 1.
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int count) { SetField(constraintCount_, count < 1 ? 1 : count); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCells(0); }
    void SetLayoutVertical() override { SetCells(1); }

private:
    void SetCells(int axis);
    int CellsThatFit(int axis) const;

    engine::Vector2 cellSize_{100, 100};
    engine::Vector2 spacing_;
    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

}  // namespace platform
