/*
 * Keeps, for each request path, a queue of faults that replace or alter the real answer, and hands
 * them out one request at a time. The static makers fill in a Fault for the common cases; Set and
 * Add queue it, and Take picks the fault for a request and counts its use. No empty queue is ever
 * left in the map, which is what lets Take read the front without a check.
 */
#include "emulator/FaultTable.h"

namespace emulator {
namespace {

Fault Flagged(bool Fault::*flag, int times) {
    Fault f;
    f.*flag = true;
    f.times = times;
    return f;
}

}  // namespace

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

Fault Fault::Dropped(int times) { return Flagged(&Fault::dropConnection, times); }

Fault Fault::ServedThenDropped(int times) { return Flagged(&Fault::serveThenDrop, times); }

Fault Fault::ServedThenReset(int times) { return Flagged(&Fault::serveThenReset, times); }

Fault Fault::ServedThenHeld(int times) { return Flagged(&Fault::serveThenHold, times); }

void FaultTable::Set(std::string path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.erase(path);
    // A fault with zero uses is not stored, so Set with `times` 0 simply clears the path.
    if (fault.times != 0) faults_[std::move(path)].push_back(std::move(fault));
}

void FaultTable::Add(std::string path, Fault fault) {
    std::lock_guard lock(mutex_);
    if (fault.times != 0) faults_[std::move(path)].push_back(std::move(fault));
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
    // "*" is consulted only when the path has no queue of its own, so a path's own fault leaves
    // the count of "*" untouched.
    if (it == faults_.end()) it = faults_.find(AnyPath);
    if (it == faults_.end()) return std::nullopt;
    Fault& first = it->second.front();
    // Copied before the count drops: with `times` 2 the calls return copies saying 2, then 1, and
    // the second removes the entry. A negative count never drops, so faults queued behind it wait
    // until the path is cleared or set again.
    Fault fault = first;
    if (first.times > 0 && --first.times == 0) {
        it->second.pop_front();
        if (it->second.empty()) faults_.erase(it);
    }
    return fault;
}

}  // namespace emulator
