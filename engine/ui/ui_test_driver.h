#pragma once
// UITestDriver: drives a UI like a player, for tests of screens: find
// objects by path or by the text their label shows, tap them, type into
// input fields through the on-screen keyboard, drag them, and read what
// labels show. Every action goes through the event system at the object's
// place on screen, so whatever covers the object gets the touch, as it
// would for a player.
//
// With a runtime, the driver steps one frame between the moves of a drag,
// which lets momentum and springs see the drag's speed.

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace engine {
class GameObject;
class Runtime;
}  // namespace engine

namespace engine::ui {

class UILabel;
class TouchScreenKeyboard;

class UITestDriver {
public:
    explicit UITestDriver(Runtime* runtime = nullptr, double secondsPerFrame = 1.0 / 60.0)
        : runtime_(runtime), secondsPerFrame_(secondsPerFrame) {}

    // [SECTION] Finding.
    // By "root/child/grandchild" from the top of a UI tree (inactive objects
    // too), else from any scene root (active objects only); null when none.
    GameObject* Find(std::string_view path) const;
    // The first active, enabled label whose text, or text without markup,
    // equals `text`.
    UILabel* FindLabel(std::string_view text) const;

    // [SECTION] Reading.
    // The text of the first active, enabled label on or under the object
    // (markup kept); empty when there is none.
    std::string Text(const GameObject* go) const;
    std::string Text(std::string_view path) const;
    // The characters a player sees in the label: its markup read (when the
    // label reads markup) and not drawn.
    static std::string ShownText(const UILabel& label);
    // Active in the hierarchy and not faded out.
    bool IsShown(const GameObject* go) const;
    // The object's centre on screen: its collider's, else its widget's, else
    // its position.
    glm::vec2 ScreenPoint(const GameObject* go) const;

    // [SECTION] Acting. Taps return the object the tap reached (null for none).
    GameObject* TapAt(const glm::vec2& screen);
    GameObject* Tap(const GameObject* go);
    GameObject* Tap(std::string_view path);
    GameObject* TapLabel(std::string_view text);
    // Taps the field, types `text` on the keyboard it opened and, with
    // `submit`, presses done. False when no keyboard opened.
    bool Type(const GameObject* input, const std::string& text, bool submit = true);
    // Presses at the object's centre, moves by `delta` pixels in `steps`
    // equal moves and lifts the finger there.
    void Drag(const GameObject* go, const glm::vec2& delta, int steps = 4);
    void DragAt(const glm::vec2& from, const glm::vec2& to, int steps = 4);
    // Runs one frame when the driver has a runtime.
    void Step();

private:
    Runtime* runtime_;
    double secondsPerFrame_;
};

}  // namespace engine::ui
