#include "emulator/FaultTable.h"

namespace emulator {

Fault Fault::Answer(int status, std::string body, int times) {
    Fault f;
    f.status = status;
    f.body = std::move(body);
    f.times = times;
    return f;
}

Fault Fault::Delayed(std::chrono::milliseconds delay, int times) {
    Fault f;
    f.delay = delay;
    f.times = times;
    return f;
}

Fault Fault::Dropped(int times) {
    Fault f;
    f.dropConnection = true;
    f.times = times;
    return f;
}

Fault Fault::ServedThenDropped(int times) {
    Fault f;
    f.serveThenDrop = true;
    f.times = times;
    return f;
}

void FaultTable::Set(std::string path, Fault fault) {
    std::lock_guard lock(mutex_);
    if (fault.times == 0) {
        faults_.erase(path);
        return;
    }
    faults_.insert_or_assign(std::move(path), std::move(fault));
}

void FaultTable::Clear(std::string_view path) {
    std::lock_guard lock(mutex_);
    if (auto it = faults_.find(path); it != faults_.end()) faults_.erase(it);
}

void FaultTable::ClearAll() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultTable::Take(std::string_view path) {
    std::lock_guard lock(mutex_);
    if (faults_.empty()) return std::nullopt;
    auto it = faults_.find(path);
    if (it == faults_.end()) it = faults_.find(AnyPath);
    if (it == faults_.end()) return std::nullopt;
    Fault fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
    return fault;
}

}  // namespace emulator
