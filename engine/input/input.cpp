// Sections: [names] key code names; [state] what the last sample saw and
// what waits for the next; [sample] applying injected events; [api].

#include "engine/input/input.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <string>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"

namespace engine {
namespace {

// [SECTION] names

struct NamedRange {
    // Both ends are inclusive, and the codes between them must be consecutive, since names are
    // computed from the offset.
    KeyCode first;
    KeyCode last;
    const char* prefix;  // followed by the offset, or by a letter for A..Z
};

struct NamedKey {
    KeyCode code;
    const char* name;
};

// Keys whose names follow no numbering. KeyCodeName searches this table before the ranges.
constexpr NamedKey kNames[] = {
    {KeyCode::None, "None"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Clear, "Clear"},
    {KeyCode::Return, "Return"},
    {KeyCode::Pause, "Pause"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Quote, "Quote"},
    {KeyCode::Comma, "Comma"},
    {KeyCode::Minus, "Minus"},
    {KeyCode::Period, "Period"},
    {KeyCode::Slash, "Slash"},
    {KeyCode::Semicolon, "Semicolon"},
    {KeyCode::Equals, "Equals"},
    {KeyCode::LeftBracket, "LeftBracket"},
    {KeyCode::Backslash, "Backslash"},
    {KeyCode::RightBracket, "RightBracket"},
    {KeyCode::BackQuote, "BackQuote"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::KeypadPeriod, "KeypadPeriod"},
    {KeyCode::KeypadDivide, "KeypadDivide"},
    {KeyCode::KeypadMultiply, "KeypadMultiply"},
    {KeyCode::KeypadMinus, "KeypadMinus"},
    {KeyCode::KeypadPlus, "KeypadPlus"},
    {KeyCode::KeypadEnter, "KeypadEnter"},
    {KeyCode::KeypadEquals, "KeypadEquals"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::Numlock, "Numlock"},
    {KeyCode::CapsLock, "CapsLock"},
    {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
};

// An empty prefix goes with the letters, which KeyCodeName builds from the offset alone.
constexpr NamedRange kRanges[] = {
    {KeyCode::Alpha0, KeyCode::Alpha9, "Alpha"},    {KeyCode::A, KeyCode::Z, ""},
    {KeyCode::Keypad0, KeyCode::Keypad9, "Keypad"}, {KeyCode::F1, KeyCode::F12, "F"},
    {KeyCode::Mouse0, KeyCode::Mouse6, "Mouse"},
};

// [SECTION] state

struct Injected {
    // One queued event; the kind decides which of the fields below count. The inject calls fill
    // them by position, so their order must not change without those calls.
    enum class Kind : uint8_t { KeyDown, KeyUp, Mouse, Axis, Touch } kind;
    KeyCode code = KeyCode::None;
    // Used by Mouse and Touch events.
    glm::vec2 position{0.0f};
    int32_t finger = 0;
    TouchPhase phase = TouchPhase::Began;
    // Used, with the axis name, by Axis events only.
    float value = 0;
    std::string axis;
};

struct State {
    // held lasts from press to release; down and up hold only the edges of the last sample.
    std::bitset<kKeyCodeLimit> held, down, up;
    glm::vec2 mouse{0.0f};
    // The transparent comparator lets GetAxis look up a string_view without building a string.
    std::map<std::string, float, std::less<>> axes;
    std::vector<Touch> touches;
    // Runs parallel to touches: both must be pushed and erased together at the same index.
    std::vector<bool> beganNow;  // per touch: it began in the last sample
    // Events in the order they were injected; none shows in the state until Sample applies it.
    std::vector<Injected> queue;
    FrameHookId hook = 0;
};

// Plain access without side effects. The API goes through Live, which also hooks the sampling.
State& S() {
    static State s;
    return s;
}

// Uses S rather than Live so that a reset doesn't register the hook again. The hook is removed
// before the fresh State wipes its id.
const StaticReset kReset{"engine.Input", [] {
                             State& s = S();
                             if (s.hook != 0)
                                 FrameHooks::Remove(s.hook);
                             s = State{};
                         }};

// Registers Sample on first use, and again on the first use after a reset.
State& Live() {
    State& s = S();
    if (s.hook == 0)
        s.hook = FrameHooks::Add(FramePhase::InputSample, Input::Sample);
    return s;
}

// Guards the bitset indices: the limit itself is already out of range.
bool Tracked(KeyCode code) {
    const auto i = static_cast<int32_t>(code);
    return i >= 0 && i < kKeyCodeLimit;
}

// The code must have passed Tracked. Sample can skip that check because the inject calls refuse
// untracked codes.
size_t Bit(KeyCode code) {
    return static_cast<size_t>(code);
}

// [SECTION] sample

void ApplyTouch(State& s, const Injected& e) {
    auto it = std::find_if(s.touches.begin(), s.touches.end(),
                           [&](const Touch& t) { return t.fingerId == e.finger; });
    const bool ending = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;
    // A finger not yet known starts a touch as Began, whichever non-ending phase the event
    // carries.
    if (it == s.touches.end()) {
        if (ending) {
            Log::Warning("[Input] finger {} ended without being down", e.finger);
            return;
        }
        s.touches.push_back({e.finger, e.position, glm::vec2(0.0f), TouchPhase::Began, 1});
        s.beganNow.push_back(true);
        return;
    }
    const size_t i = static_cast<size_t>(it - s.touches.begin());
    // Adds up over the sample and must run before the position is overwritten: from x 10, moves to
    // 14 and then 20 give a delta of 10.
    it->deltaPosition += e.position - it->position;
    it->position = e.position;
    // An ending takes effect even in the sample where the touch began, so the frame then sees the
    // ending phase and not Began.
    if (ending) {
        it->phase = e.phase;
    } else if (!s.beganNow[i]) {
        // Reached only when the touch didn't begin in this sample, so a fresh touch that also
        // moves still reads Began. A repeated Began for a finger already down counts as a move.
        it->phase = e.phase == TouchPhase::Began ? TouchPhase::Moved : e.phase;
    }
}

}  // namespace

// Tries the exact names, then the ranges, and falls back to the number itself, so the result is
// never empty.
std::string KeyCodeName(KeyCode code) {
    for (const NamedKey& k : kNames) {
        if (k.code == code)
            return k.name;
    }
    const auto value = static_cast<int32_t>(code);
    for (const NamedRange& r : kRanges) {
        const auto first = static_cast<int32_t>(r.first);
        if (value < first || value > static_cast<int32_t>(r.last))
            continue;
        // The offset from A picks the letter: an offset of 2 gives "C".
        if (r.first == KeyCode::A)
            return std::string(1, static_cast<char>('A' + value - first));
        // Function keys count from 1, the other ranges from 0: offset 0 gives "F1" but "Alpha0".
        const int32_t base = r.first == KeyCode::F1 ? 1 : 0;
        return r.prefix + std::to_string(value - first + base);
    }
    return std::to_string(value);
}

// The order matters: last frame's edges and ended touches are cleared first, the remaining touches
// are set to rest, and only then are the queued events applied on top.
void Input::Sample() {
    State& s = Live();
    s.down.reset();
    s.up.reset();
    // Touches that ended were seen for one frame; the rest stand still
    // unless an event below moves them.
    for (size_t i = s.touches.size(); i-- > 0;) {
        // The walk goes backwards because an erase shifts only the later entries, which have been
        // checked already.
        const TouchPhase p = s.touches[i].phase;
        if (p == TouchPhase::Ended || p == TouchPhase::Canceled) {
            s.touches.erase(s.touches.begin() + static_cast<std::ptrdiff_t>(i));
            s.beganNow.erase(s.beganNow.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (size_t i = 0; i < s.touches.size(); ++i) {
        s.touches[i].phase = TouchPhase::Stationary;
        s.touches[i].deltaPosition = glm::vec2(0.0f);
        s.beganNow[i] = false;
    }
    for (const Injected& e : s.queue) {
        switch (e.kind) {
            case Injected::Kind::KeyDown:
                // A repeated press of a held key raises no second down edge.
                if (!s.held[Bit(e.code)]) {
                    s.held.set(Bit(e.code));
                    s.down.set(Bit(e.code));
                }
                break;
            case Injected::Kind::KeyUp:
                // A release counts only for a held key. Press and release in one sample set both
                // edges while held ends up false, so a quick tap is still seen by GetKeyDown and
                // GetKeyUp.
                if (s.held[Bit(e.code)]) {
                    s.held.reset(Bit(e.code));
                    s.up.set(Bit(e.code));
                }
                break;
            case Injected::Kind::Mouse:
                // The last position in the queue wins.
                s.mouse = e.position;
                break;
            case Injected::Kind::Axis:
                // An axis keeps its value in later frames until another event changes it or
                // ResetInputAxes clears it.
                s.axes.insert_or_assign(e.axis, e.value);
                break;
            case Injected::Kind::Touch:
                ApplyTouch(s, e);
                break;
        }
    }
    s.queue.clear();  // keeps its storage for the next frame
}

// [SECTION] api

bool Input::GetKey(KeyCode code) {
    // The range check comes first, so an untracked code reads as not held instead of indexing past
    // the bitset.
    return Tracked(code) && Live().held[Bit(code)];
}
bool Input::GetKeyDown(KeyCode code) {
    return Tracked(code) && Live().down[Bit(code)];
}
bool Input::GetKeyUp(KeyCode code) {
    return Tracked(code) && Live().up[Bit(code)];
}
bool Input::anyKey() {
    // Mouse buttons count as well, since they are key codes in the same set.
    return Live().held.any();
}
bool Input::anyKeyDown() {
    return Live().down.any();
}

// Relies on the mouse codes being consecutive: button 2 becomes Mouse2. Callers check for 0 to 6
// first.
static KeyCode MouseKey(int32_t button) {
    return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::Mouse0) + button);
}
bool Input::GetMouseButton(int32_t button) {
    return button >= 0 && button <= 6 && GetKey(MouseKey(button));
}
bool Input::GetMouseButtonDown(int32_t button) {
    return button >= 0 && button <= 6 && GetKeyDown(MouseKey(button));
}
bool Input::GetMouseButtonUp(int32_t button) {
    return button >= 0 && button <= 6 && GetKeyUp(MouseKey(button));
}
glm::vec2 Input::mousePosition() {
    return Live().mouse;
}

float Input::GetAxis(std::string_view name) {
    State& s = Live();
    auto it = s.axes.find(name);
    // An axis that was never set reads as 0.
    return it == s.axes.end() ? 0.0f : it->second;
}

void Input::ResetInputAxes() {
    State& s = Live();
    s.axes.clear();
    // Queued axis events go too, or the next sample would bring the old values back. Keys, mouse
    // and touches are left alone.
    std::erase_if(s.queue, [](const Injected& e) { return e.kind == Injected::Kind::Axis; });
}

int32_t Input::touchCount() {
    // Includes touches that ended in the last sample; they are dropped by the next one.
    return static_cast<int32_t>(Live().touches.size());
}

const Touch& Input::GetTouch(int32_t index) {
    State& s = Live();
    if (index < 0 || static_cast<size_t>(index) >= s.touches.size()) {
        // A shared default touch, so that a bad index still yields a valid reference.
        static const Touch none{};
        Log::Warning("[Input] no touch at index {}", index);
        return none;
    }
    // Refers into the live list; the next Sample may change or erase the entry, so copy it to keep
    // it.
    return s.touches[static_cast<size_t>(index)];
}

std::span<const Touch> Input::touches() {
    // The view is subject to the same limit: don't hold it across a Sample.
    return Live().touches;
}

void Input::InjectKeyDown(KeyCode code) {
    if (!Tracked(code)) {
        Log::Warning("[Input] key code {} is not tracked", static_cast<int32_t>(code));
        return;
    }
    // Takes effect at the next Sample, not at once; GetKey right after this call still gives the
    // old state.
    Live().queue.push_back({Injected::Kind::KeyDown, code});
}

void Input::InjectKeyUp(KeyCode code) {
    if (!Tracked(code)) {
        Log::Warning("[Input] key code {} is not tracked", static_cast<int32_t>(code));
        return;
    }
    Live().queue.push_back({Injected::Kind::KeyUp, code});
}

void Input::InjectMousePosition(glm::vec2 position) {
    Live().queue.push_back({Injected::Kind::Mouse, KeyCode::None, position});
}

void Input::InjectAxis(std::string_view name, float value) {
    Injected e{Injected::Kind::Axis};
    // Copies the name, since the event outlives the caller's view.
    e.axis = std::string(name);
    e.value = value;
    Live().queue.push_back(std::move(e));
}

void Input::InjectTouch(int32_t fingerId, TouchPhase phase, glm::vec2 position) {
    // The phase is only a request: ApplyTouch settles the final one from what it knows of the
    // finger.
    Injected e{Injected::Kind::Touch, KeyCode::None, position, fingerId, phase};
    Live().queue.push_back(std::move(e));
}

}  // namespace engine
