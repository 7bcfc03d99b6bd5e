/*
 * Stores a new value first, so ReCalculate and then the callback find it updated.
 */
#include "kelm/RefBool.h"

#include "kelm/MultiBool.h"

namespace Kelm {

void RefBool::SetValue(bool value) {
    _value = value;
    if (auto owner = owner_.lock(); owner && *owner) (*owner)->ReCalculate();
    if (onValueChange) onValueChange(value);
}

}  // namespace Kelm
