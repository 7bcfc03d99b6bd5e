#pragma once

// One boolean combined by AND or OR from the cells it hands out; recombined on every cell write.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kelm/RefBool.h"

namespace Kelm {

class MultiBool {
public:
    enum class LogicMode : std::int32_t { AND = 0, OR = 1 };

    // The combination rule of every boolean combiner: AND starts true and stays false once false,
    // OR starts false and stays true once true.
    static constexpr bool Seed(LogicMode mode) { return mode == LogicMode::AND; }
    static constexpr bool Decided(LogicMode mode, bool result) { return mode == LogicMode::AND ? !result : result; }

    MultiBool();
    ~MultiBool();
    // Cells point back at this object.
    MultiBool(const MultiBool&) = delete;
    MultiBool& operator=(const MultiBool&) = delete;

    LogicMode logicMode = LogicMode::OR;
    // Called when the combined value changes.
    std::function<void(bool)> onValueChange;

    // The combined value as last recombined.
    bool value() const { return value_; }

    // A new cell (false); does not recombine.
    std::shared_ptr<RefBool> GetNewHandler();
    // Drops the first occurrence; does not recombine, and the cell still recombines this object.
    void RemoveHandler(const std::shared_ptr<RefBool>& handler);
    bool Contains(const std::shared_ptr<RefBool>& handler) const;
    // Writes every cell in list order (each write recombines); listeners may add or remove cells.
    void SetAll(bool value);
    void ReCalculate();

private:
    bool value_ = false;
    std::vector<std::shared_ptr<RefBool>> handlerList;
    std::shared_ptr<MultiBool*> self_;
};

}  // namespace Kelm
