#pragma once

// Booleans combined from cells kept per key, recombined on each read (pull). The cells are plain
// storage: a write notifies nobody but the cell's own listener and shows at the next read.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "kelm/MultiBool.h"
#include "kelm/RefBool.h"

namespace Kelm {

namespace detail {

class KeyedMultiBool {
public:
    explicit KeyedMultiBool(MultiBool::LogicMode mode) : logicMode(mode) {}

    MultiBool::LogicMode logicMode;
    // Called when a read finds a value other than lastValue.
    std::function<void(bool)> onValueChange;
    // The value last reported to a listener; unchanged while there is none.
    bool lastValue = false;

protected:
    // lastValue is set before the listener runs, so a listener that reads the value again ends.
    bool Report(bool result);
};

}  // namespace detail

// Keyed by owner engine object; owners that have been destroyed drop out at the next read.
class AutoMultiBool : public detail::KeyedMultiBool {
public:
    AutoMultiBool() : KeyedMultiBool(MultiBool::LogicMode::OR) {}
    explicit AutoMultiBool(MultiBool::LogicMode logicMode) : KeyedMultiBool(logicMode) {}

    // The owner's cell, made (false) on first use. Throws std::invalid_argument for a missing owner.
    std::shared_ptr<RefBool> operator[](const engine::Ref<engine::Object>& sender);
    // Combines the live owners' cells in the order they were first used and drops the gone ones.
    bool value();
    // One engine log message: a line "<owner> <True|False>" per owner.
    void Log() const;
    // Forgets every owner; lastValue stays and nothing is raised.
    void Clear() { dic.clear(); }

private:
    struct Entry {
        engine::Ref<engine::Object> owner;
        std::shared_ptr<RefBool> cell;
    };
    std::vector<Entry> dic;
};

// Keyed by an integer; nothing drops out by itself.
class AutoMultiBool_IntKey : public detail::KeyedMultiBool {
public:
    AutoMultiBool_IntKey() : KeyedMultiBool(MultiBool::LogicMode::OR) {}

    std::shared_ptr<RefBool> operator[](std::int32_t sender);
    bool value();
    void RemoveKey(std::int32_t index);
    // One engine log message per key: "<key> : <key> : <True|False>".
    void Log() const;

private:
    std::vector<std::pair<std::int32_t, std::shared_ptr<RefBool>>> dic;
};

}  // namespace Kelm
