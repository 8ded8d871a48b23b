#pragma once
// Plays a battle for the person at a headless client, as a player would:
// fingers on the battle HUD's movement joystick and look area and on its
// buttons, never a call into the soldier or his weapons. It reads only what
// a player sees: the HUD (its state, the crosshair's colour, which buttons
// show), the radar's points and the bodies on screen through the local
// camera's projection. It walks towards an enemy it sees or hears on the
// radar, turns to put him under the crosshair and fires; with nobody about
// it roams, turning aside where it makes no headway. The same seed makes
// the same choices.

#include <cstdint>
#include <random>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/frame_hooks.h"

namespace engine {
class GameObject;
}

namespace client {

class ClientConsole;

class Autopilot {
public:
    explicit Autopilot(ClientConsole& console, uint32_t seed = 1);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Frames it had the controls in, and of those the ones it moved, saw an
    // enemy, or had him under the crosshair.
    struct Counts {
        int64_t played = 0;
        int64_t moving = 0;
        int64_t sighted = 0;
        int64_t onTarget = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    // One finger on the screen, in pixels with the origin at the bottom left;
    // one on a HUD control reaches the UI's event system as well.
    struct Finger {
        int32_t id;
        bool down = false;
        bool ui = false;
        glm::vec2 at{0.0f};
    };
    // What the autopilot wants of the controls this frame.
    struct Intent {
        glm::vec2 stick{0.0f};  // joystick deflection, 1 at the ring
        glm::vec2 look{0.0f};   // look drag in pixels
        bool fire = false;
        bool jump = false;
    };

    void Poll();
    bool Intend(Intent& intent);
    void Roam(Intent& intent, const glm::vec3& at);
    void Apply(const Intent& intent);
    void LiftAll();

    static void Press(Finger& f, glm::vec2 at, bool ui = false);
    static void MoveTo(Finger& f, glm::vec2 at);
    static void Lift(Finger& f);
    void Hold(Finger& f, engine::GameObject* button, bool held);

    ClientConsole& console_;
    std::mt19937 random_;
    engine::FrameHookId hook_ = 0;
    Finger stick_{7};
    Finger look_{8};
    Finger fire_{9};
    Finger jump_{6};
    bool playing_ = false;
    const void* announcedFor_ = nullptr;
    Counts counts_;
    // Roaming: the turn under way, and where the soldier stood at the last
    // check of his headway.
    float turnLeft_ = 0;
    double nextHeadwayCheck_ = 0;
    glm::vec3 lastCheckedAt_{0.0f};
    bool stuck_ = false;
};

}  // namespace client
