/*
 * Keeps shared float cells in a list and adds them up on each read, so holders can write their
 * cell directly without telling the owner.
 */
#include "kelm/MultiFloat.h"

#include <algorithm>

namespace Kelm {

std::shared_ptr<MultiFloat::ReferenceFloat> MultiFloat::GetNewHandler() {
    auto handler = std::make_shared<ReferenceFloat>();
    handlerList.push_back(handler);
    return handler;
}

void MultiFloat::RemoveHandler(const std::shared_ptr<ReferenceFloat>& handler) {
    // Compares pointers, not numbers: two cells that both hold 1.5 stay distinct. A removed cell
    // lives on with its holder but no longer counts in the sum.
    auto it = std::find(handlerList.begin(), handlerList.end(), handler);
    if (it != handlerList.end()) handlerList.erase(it);
}

void MultiFloat::SetAll(float value) {
    for (const auto& cell : handlerList) cell->value = value;
}

float MultiFloat::value() const {
    float sum = 0;
    for (const auto& cell : handlerList) sum += cell->value;
    return sum;
}

}  // namespace Kelm
