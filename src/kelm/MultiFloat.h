#pragma once

// One number: the sum of the float cells it hands out, read on demand.

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelm {

class MultiFloat {
public:
    enum class LogicMode : std::int32_t { ADD = 0 };

    class ReferenceFloat {
    public:
        float value = 0;
    };

    LogicMode logicMode = LogicMode::ADD;

    std::shared_ptr<ReferenceFloat> GetNewHandler();
    void RemoveHandler(const std::shared_ptr<ReferenceFloat>& handler);
    void SetAll(float value);
    // The sum in list order; 0 without cells.
    float value() const;

private:
    std::vector<std::shared_ptr<ReferenceFloat>> handlerList;
};

}  // namespace Kelm
