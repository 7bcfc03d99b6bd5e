/*
 * Hands out boolean cells and folds them into one value, reporting only real changes. A cell keeps
 * a link to its owner, through which a write leads back to ReCalculate; adding or removing a cell
 * leaves the value as it was until the next recombination.
 */
#include "kelm/MultiBool.h"

#include <algorithm>

namespace Kelm {

// Cells receive this shared slot instead of a plain pointer. The destructor empties it, so a cell
// that outlives the combiner can tell that its owner is gone.
MultiBool::MultiBool() : self_(std::make_shared<MultiBool*>(this)) {}

MultiBool::~MultiBool() { *self_ = nullptr; }

std::shared_ptr<RefBool> MultiBool::GetNewHandler() {
    auto handler = std::make_shared<RefBool>();
    handler->owner_ = self_;
    handlerList.push_back(handler);
    return handler;
}

void MultiBool::RemoveHandler(const std::shared_ptr<RefBool>& handler) {
    auto it = std::find(handlerList.begin(), handlerList.end(), handler);
    if (it != handlerList.end()) handlerList.erase(it);
}

bool MultiBool::Contains(const std::shared_ptr<RefBool>& handler) const {
    return std::find(handlerList.begin(), handlerList.end(), handler) != handlerList.end();
}

void MultiBool::SetAll(bool value) {
    // A snapshot: listeners run inside each write and may change the list.
    const auto cells = handlerList;
    for (const auto& cell : cells) cell->SetValue(value);
}

void MultiBool::ReCalculate() {
    bool result = Seed(logicMode);
    for (const auto& cell : handlerList) {
        // Plain assignment below is enough because an undecided result never affects the outcome.
        // AND over true, false, true starts at true, reads true, reads false and stops there.
        if (Decided(logicMode, result)) break;
        result = cell->value();
    }
    if (result == value_) return;
    // Stored before the callback, so a listener that reads value() or triggers another
    // recombination meets the new state.
    value_ = result;
    if (onValueChange) onValueChange(result);
}

}  // namespace Kelm
