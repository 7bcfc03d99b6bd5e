#pragma once

#include <functional>
#include <memory>

namespace Kelm {

class MultiBool;

// A boolean cell. Every write, also of an unchanged value, first makes the MultiBool that handed the
// cell out recombine (while that MultiBool lives), then calls onValueChange.
class RefBool {
public:
    bool value() const { return _value; }
    void SetValue(bool value);

    std::function<void(bool)> onValueChange;

private:
    friend class MultiBool;
    bool _value = false;
    // Weak, so a cell kept by its caller outlives its MultiBool safely.
    std::weak_ptr<MultiBool*> owner_;
};

}  // namespace Kelm
