/*
 * Turns queued key, mouse and touch events into a state that holds steady for one frame. The
 * press, move and touch calls append to a queue under a mutex and change nothing visible.
 * BeginFrame takes the queue, clears last frame's transitions and applies the events in order to
 * g_state. The query functions read g_state without a lock, so they belong on the thread that runs
 * BeginFrame.
 */
#include "engine/Input.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace engine {

namespace {

// Sizes the key arrays, so Count has to stay the last enumerator.
constexpr int kKeys = static_cast<int>(KeyCode::Count);

enum class EventKind { KeyDown, KeyUp, MouseMove, TouchBegin, TouchMove, TouchEnd };

struct Event {
    EventKind kind;
    int code = 0;  // key code or finger id
    Vector2 position;
};

// `held` lasts across frames until a release, while `down` and `up` mark changes of the current
// frame and are wiped at the next.
struct InputState {
    std::array<bool, kKeys> held{};
    std::array<bool, kKeys> down{};
    std::array<bool, kKeys> up{};
    Vector3 mouse;
    std::vector<Touch> touches;
    bool simulateMouse = true;
};

std::mutex g_queueMutex;
std::vector<Event> g_queue;
std::vector<KeyCode> g_releaseNext;  // taps
InputState g_state;                  // main thread only

// Maps None and out-of-range values to 0, which stands for "no key": SetHeld ignores it and the
// queries answer false for it.
int Index(KeyCode key) {
    const int i = static_cast<int>(key);
    return i > 0 && i < kKeys ? i : 0;
}

// Relies on Mouse0 to Mouse6 being consecutive: button 2 gives Mouse2, and button 7 or -1 gives
// None.
KeyCode MouseKey(int button) {
    return button >= 0 && button <= 6 ? static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button) : KeyCode::None;
}

void Queue(Event event) {
    std::lock_guard lock(g_queueMutex);
    g_queue.push_back(event);
}

// Only a real change sets a transition, so a second press of a held key gives no new `down`. A
// press and release within one frame set both `down` and `up` and leave the key not held.
void SetHeld(InputState& s, int index, bool held) {
    if (index == 0 || s.held[static_cast<std::size_t>(index)] == held) return;
    s.held[static_cast<std::size_t>(index)] = held;
    (held ? s.down : s.up)[static_cast<std::size_t>(index)] = true;
}

}  // namespace

void Input::BeginFrame() {
    std::vector<Event> events;
    {
        std::lock_guard lock(g_queueMutex);
        // Swapping keeps the lock short: the events are applied after it is released, and events
        // queued meanwhile wait for the next frame.
        events.swap(g_queue);
        for (KeyCode key : g_releaseNext) events.insert(events.begin(), Event{EventKind::KeyUp, static_cast<int>(key), {}});
        g_releaseNext.clear();
    }
    InputState& s = g_state;
    s.down.fill(false);
    s.up.fill(false);
    // Touches that ended last frame leave; the others rest until moved.
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    // Runs before the new events, so a finger without a move this frame reads Stationary with zero
    // delta, though it keeps its position.
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    const int mouse0 = Index(KeyCode::Mouse0);
    for (const Event& e : events) {
        switch (e.kind) {
            case EventKind::KeyDown: SetHeld(s, e.code, true); break;
            case EventKind::KeyUp: SetHeld(s, e.code, false); break;
            case EventKind::MouseMove: s.mouse = Vector3(e.position.x, e.position.y, 0); break;
            case EventKind::TouchBegin: {
                // A finger id that begins again without an end replaces its old entry, so an id is
                // not listed twice.
                std::erase_if(s.touches, [&](const Touch& t) { return t.fingerId == e.code; });
                s.touches.push_back(Touch{e.code, e.position, {}, TouchPhase::Began, 1});
                if (s.simulateMouse) {
                    // A second finger does not pull the simulated mouse away from the first,
                    // though it also counts as holding button 0.
                    if (s.touches.size() == 1) s.mouse = Vector3(e.position.x, e.position.y, 0);
                    SetHeld(s, mouse0, true);
                }
                break;
            }
            case EventKind::TouchMove:
                for (auto& t : s.touches)
                    if (t.fingerId == e.code && t.phase != TouchPhase::Ended) {
                        // Deltas add up within a frame: moves from x = 10 to 14 and then 17 give a
                        // delta of 7.
                        t.deltaPosition = t.deltaPosition + (e.position - t.position);
                        t.position = e.position;
                        // A touch that begins and moves in the same frame stays Began, so that
                        // code polling once per frame does not miss its start.
                        if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
                        if (s.simulateMouse && &t == &s.touches.front()) s.mouse = Vector3(e.position.x, e.position.y, 0);
                    }
                break;
            case EventKind::TouchEnd: {
                // The ended touch stays listed for this frame so that its end can be seen; the
                // next BeginFrame removes it.
                for (auto& t : s.touches)
                    if (t.fingerId == e.code) t.phase = TouchPhase::Ended;
                // Button 0 is released when the last finger lifts, not when the first one does.
                const bool anyLeft = std::any_of(s.touches.begin(), s.touches.end(),
                                                 [](const Touch& t) { return t.phase != TouchPhase::Ended; });
                if (s.simulateMouse && !anyLeft) SetHeld(s, mouse0, false);
                break;
            }
        }
    }
}

bool Input::GetKey(KeyCode key) { return Index(key) && g_state.held[static_cast<std::size_t>(Index(key))]; }
bool Input::GetKeyDown(KeyCode key) { return Index(key) && g_state.down[static_cast<std::size_t>(Index(key))]; }
bool Input::GetKeyUp(KeyCode key) { return Index(key) && g_state.up[static_cast<std::size_t>(Index(key))]; }
bool Input::GetMouseButton(int button) { return GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return GetKeyUp(MouseKey(button)); }
Vector3 Input::mousePosition() { return g_state.mouse; }
// Slot 0 cannot become true, as SetHeld rejects it, so scanning the whole array gives no false
// hit.
bool Input::anyKey() { return std::any_of(g_state.held.begin(), g_state.held.end(), [](bool b) { return b; }); }
bool Input::anyKeyDown() { return std::any_of(g_state.down.begin(), g_state.down.end(), [](bool b) { return b; }); }
int Input::touchCount() { return static_cast<int>(g_state.touches.size()); }
// The index is a place in the current list and can shift when an earlier touch leaves; follow a
// finger across frames by its fingerId.
Touch Input::GetTouch(int index) {
    return index >= 0 && index < touchCount() ? g_state.touches[static_cast<std::size_t>(index)] : Touch{};
}
std::vector<Touch> Input::touches() { return g_state.touches; }
bool Input::simulateMouseWithTouches() { return g_state.simulateMouse; }
void Input::SetSimulateMouseWithTouches(bool simulate) { g_state.simulateMouse = simulate; }

void Input::PressKey(KeyCode key) { Queue({EventKind::KeyDown, Index(key), {}}); }
void Input::ReleaseKey(KeyCode key) { Queue({EventKind::KeyUp, Index(key), {}}); }
void Input::PressMouseButton(int button) { PressKey(MouseKey(button)); }
void Input::ReleaseMouseButton(int button) { ReleaseKey(MouseKey(button)); }
void Input::MoveMouse(Vector2 position) { Queue({EventKind::MouseMove, 0, position}); }
void Input::BeginTouch(int fingerId, Vector2 position) { Queue({EventKind::TouchBegin, fingerId, position}); }
void Input::MoveTouch(int fingerId, Vector2 position) { Queue({EventKind::TouchMove, fingerId, position}); }
void Input::EndTouch(int fingerId) { Queue({EventKind::TouchEnd, fingerId, {}}); }

void Input::TapKey(KeyCode key) {
    PressKey(key);
    std::lock_guard lock(g_queueMutex);
    g_releaseNext.push_back(key);
}

void Input::ResetForTests() {
    {
        std::lock_guard lock(g_queueMutex);
        g_queue.clear();
        g_releaseNext.clear();
    }
    g_state = InputState();
}

}  // namespace engine
