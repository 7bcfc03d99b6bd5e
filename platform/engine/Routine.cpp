/*
 * Runs coroutines in slices, one slice per resumption. StartCoroutine takes the handle out of a
 * Routine, puts it in a shared RoutineState listed in the world and resumes it at once. A co_await
 * becomes a RoutineWait, which SuspendFor stamps with its earliest frame; the two run functions
 * then walk the list and Resume the routines whose wait is over. Finished states stay listed until
 * CompactRoutines, so the walks can go by index.
 */
#include "engine/Routine.h"

#include <algorithm>

#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/detail/World.h"

namespace engine {

using detail::Access;
using detail::HookScope;
using detail::RoutineState;
using detail::RoutineWait;
using detail::W;
using detail::WaitKind;

namespace {

using Awaiter = Routine::promise_type::Awaiter;

// For timed waits, until holds only a duration here; SuspendFor turns it into a deadline when the
// routine suspends.
Awaiter Wait(WaitKind kind, double seconds = 0, std::function<bool()> predicate = {}) {
    RoutineWait wait;
    wait.kind = kind;
    wait.until = seconds;
    wait.predicate = std::move(predicate);
    return Awaiter{std::move(wait)};
}

void Resume(const std::shared_ptr<RoutineState>& state) {
    HookScope scope;
    if (state->done || state->running || !state->handle) return;
    state->running = true;
    // Cleared before resuming, because the routine's next co_await writes its new wait here during
    // the resume call.
    state->wait = {};
    state->handle.resume();
    state->running = false;
    // The state can be done without the coroutine having ended: KillRoutine only marks a running
    // routine, and its frame is destroyed here once it has suspended.
    if (state->handle.done() || state->done) {
        auto handle = state->handle;
        // Emptied before the destroy call, so destructors of the routine's locals that reach this
        // state find nothing left to resume. The error lives in the promise and must be logged
        // before the frame goes.
        state->handle = {};
        state->done = true;
        if (auto error = handle.promise().error) Debug::LogException(error);
        handle.destroy();
    }
}

bool Ready(RoutineState& state) {
    const RoutineWait& wait = state.wait;
    if (Time::frameCount() < wait.frame) return false;
    switch (wait.kind) {
        case WaitKind::None:
        case WaitKind::NextFrame: return true;
        case WaitKind::Seconds: return Time::timeAsDouble() >= wait.until;
        case WaitKind::Realtime: return Time::realtimeSinceStartupAsDouble() >= wait.until;
        // Left to RunEndOfFrameRoutines, which does not ask Ready.
        case WaitKind::EndOfFrame: return false;
        // With an empty predicate, Until never ends, while While ends at once.
        case WaitKind::Until: return wait.predicate && wait.predicate();
        case WaitKind::While: return !wait.predicate || !wait.predicate();
        case WaitKind::Routine: {
            auto other = wait.routine.lock();
            // An expired state counts as finished, and so does the empty Coroutine left by a
            // nested routine that could not start.
            return !other || other->done;
        }
    }
    return true;
}

}  // namespace

void detail::KillRoutine(const std::shared_ptr<RoutineState>& state) {
    if (state->done) return;
    state->done = true;
    if (!state->running && state->handle) {
        auto handle = state->handle;
        state->handle = {};
        handle.destroy();
    }
}

// WaitForSeconds of 0.5 at time 10 in frame 100 gets deadline 10.5 and earliest frame 101. An
// end-of-frame wait made in frame 100 gets frame 100, or 101 if the end-of-frame pass is already
// running.
void detail::SuspendFor(RoutineState* state, RoutineWait wait) {
    if (!state) return;
    const int frame = Time::frameCount();
    switch (wait.kind) {
        case WaitKind::Seconds: wait.until += Time::timeAsDouble(); break;
        case WaitKind::Realtime: wait.until += Time::realtimeSinceStartupAsDouble(); break;
        default: break;
    }
    // The earliest frame it may resume in: the next one, or this one's end for WaitForEndOfFrame
    // unless that end is already running.
    wait.frame = wait.kind == WaitKind::EndOfFrame && !W().inEndOfFrame ? frame : frame + 1;
    state->wait = std::move(wait);
}

Awaiter Routine::promise_type::await_transform(WaitForSeconds w) { return Wait(WaitKind::Seconds, w.seconds); }
Awaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) { return Wait(WaitKind::Realtime, w.seconds); }
Awaiter Routine::promise_type::await_transform(WaitForEndOfFrame) { return Wait(WaitKind::EndOfFrame); }
Awaiter Routine::promise_type::await_transform(NextFrame) { return Wait(WaitKind::NextFrame); }
Awaiter Routine::promise_type::await_transform(WaitUntil w) { return Wait(WaitKind::Until, 0, std::move(w.predicate)); }
Awaiter Routine::promise_type::await_transform(WaitWhile w) { return Wait(WaitKind::While, 0, std::move(w.predicate)); }

Awaiter Routine::promise_type::await_transform(const Coroutine& other) {
    Awaiter awaiter = Wait(WaitKind::Routine);
    awaiter.wait.routine = other.state_;
    return awaiter;
}

// The nested routine runs to its first wait before the outer one suspends. It has its own state,
// so stopping the outer routine with StopCoroutine leaves it running.
Awaiter Routine::promise_type::await_transform(Routine&& nested) {
    Coroutine started;
    if (state && state->owner) started = state->owner->StartCoroutine(std::move(nested));
    return await_transform(started);
}

Awaiter Routine::promise_type::await_transform(const AsyncOperation& operation) {
    return Wait(WaitKind::Until, 0, [operation] { return operation.isDone(); });
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    // Release and moves empty the handle, so this frees only the frame of a routine that was never
    // started.
    if (handle_) handle_.destroy();
}

bool Coroutine::IsRunning() const {
    auto state = state_.lock();
    return state && !state->done;
}

Coroutine Component::StartCoroutine(Routine routine) {
    // From here on this method owns the frame, so the refusal below has to destroy it.
    auto handle = routine.Release();
    if (!handle) return {};
    HookScope scope;
    if (destroying_ || IsDestroyed() || !gameObject_ || !Access::IsLive(*gameObject_) ||
        !gameObject_->activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + name() + "' is inactive!");
        handle.destroy();
        return {};
    }
    auto state = std::make_shared<RoutineState>();
    state->handle = handle;
    state->owner = this;
    // Must be set before the first Resume: SuspendFor ignores a null state, and the first wait
    // would be lost.
    handle.promise().state = state.get();
    std::erase_if(routines_, [](const auto& weak) { return weak.expired(); });
    routines_.push_back(state);
    W().routines.push_back(state);
    Resume(state);
    return Coroutine(state);
}

void Component::StopCoroutine(const Coroutine& routine) {
    auto state = routine.state_.lock();
    if (state && state->owner == this) detail::KillRoutine(state);
}

void Component::StopAllCoroutines() { Access::KillRoutines(*this); }

void detail::RunRoutines() {
    HookScope scope;
    auto& routines = W().routines;
    // Routines started during the pass are appended beyond this count; they have already run to
    // their first wait and are next looked at in a later pass.
    const std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A copy of the pointer, because a routine that starts another can make the vector
        // reallocate.
        std::shared_ptr<RoutineState> state = routines[i];
        if (state->done || state->running) continue;
        bool ready = false;
        try {
            ready = Ready(*state);
        } catch (...) {
            // A throwing wait predicate ends its routine, as a throw inside it would.
            Debug::LogException(std::current_exception());
            detail::KillRoutine(state);
            continue;
        }
        if (ready) Resume(state);
    }
}

void detail::RunEndOfFrameRoutines() {
    HookScope scope;
    auto& w = W();
    w.inEndOfFrame = true;
    const std::size_t count = w.routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<RoutineState> state = w.routines[i];
        if (!state->done && !state->running && state->wait.kind == WaitKind::EndOfFrame &&
            Time::frameCount() >= state->wait.frame)
            Resume(state);
    }
    w.inEndOfFrame = false;
}

void detail::CompactRoutines() {
    // A routine killed while running stays listed until Resume has destroyed its frame.
    std::erase_if(W().routines, [](const auto& state) { return state->done && !state->running; });
}

}  // namespace engine
