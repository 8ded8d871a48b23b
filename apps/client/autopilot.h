#pragma once
// Plays a battle for the person at a headless client, as a player would:
// fingers on the battle HUD's movement joystick and look area and on its
// buttons, never a call into the soldier or his weapons. It reads only what
// a player sees: the HUD (its state, the crosshair's colour, which buttons
// show), the radar's points and the bodies on screen through the local
// camera's projection. It walks towards an enemy it sees or hears on the
// radar, turns to put him under the crosshair and fires; with nobody about
// it roams to far points of the map. It walks by a path over the map's
// ground, corner to corner, with the other team's closed gates left out in
// the team modes, and turns aside where it makes no headway. In the objective modes
// it goes for the objective: the enemy flag it sees (or where the map puts
// the enemy's base) and home with it once the HUD shows it stolen under its
// feet; a control point whose HUD sign is not its team's, where it stands
// while the HUD's ring fills. Now and then it throws a grenade at an enemy
// it sees through the HUD's grenade button. The same seed makes the same
// choices.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/frame_hooks.h"
#include "engine/maps/map_data.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine
class CombatPlayer;
namespace backend::bots {
class NavMesh;
class NavQuery;
}  // namespace backend::bots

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
        // Frames it went for the mode's objective, and grenades thrown.
        int64_t objective = 0;
        int64_t grenades = 0;
        // Roaming: far points reached, and those given up on the way.
        int64_t roamed = 0;
        int64_t roamsGivenUp = 0;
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
        bool grenade = false;
    };
    // Where the mode's objective lies, and how near is there.
    struct Goal {
        glm::vec3 at{0.0f};
        float within = 2.0f;
    };

    void Poll();
    bool Intend(Intent& intent);
    void Roam(Intent& intent, const CombatPlayer& me, const glm::vec3& at);
    std::optional<Goal> Objective(const CombatPlayer& me, const engine::Camera& camera);
    std::optional<Goal> FlagGoal(const CombatPlayer& me, const engine::Camera& camera);
    std::optional<Goal> PointGoal(const CombatPlayer& me);
    // Walks towards the goal whatever the look; turns the look there when
    // `turn` holds. False once there.
    bool GoTowards(Intent& intent, const Goal& goal, const glm::vec3& at, bool turn);
    const engine::maps::MapData* CurrentMap();
    // The corner of the path to the goal it walks to next; the goal itself
    // without a path. Plans again about once a second, when the goal moves
    // or a gate opens or shuts.
    glm::vec3 Waypoint(const glm::vec3& at, const glm::vec3& goal);
    // The other team's gates it sees shut, as the path's flags.
    uint16_t BarredGates(const CombatPlayer& me) const;
    // A far point of the map to roam to, on the enemy's side in the team modes.
    std::optional<glm::vec3> RoamPoint(const CombatPlayer& me, const glm::vec3& at);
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
    Finger grenade_{5};
    bool playing_ = false;
    const void* announcedFor_ = nullptr;
    Counts counts_;
    // Roaming: the turn under way, and where the soldier stood at the last
    // check of his headway.
    float turnLeft_ = 0;
    double nextHeadwayCheck_ = 0;
    glm::vec3 lastCheckedAt_{0.0f};
    bool stuck_ = false;
    int stuckChecks_ = 0;
    // The camera's forward this frame: the stick's frame.
    glm::vec3 forward_{0, 0, 1};
    // The battle's map, as the player knows it: the teams' flag bases.
    std::string mapName_;
    std::optional<engine::maps::MapData> map_;
    // Its ground, cut once per map, and the path walked: its corners, the
    // next one, the goal and gates it was found for, and when to plan again.
    std::shared_ptr<const backend::bots::NavMesh> mesh_;
    std::unique_ptr<backend::bots::NavQuery> query_;
    std::vector<glm::vec3> corners_;
    size_t corner_ = 0;
    std::optional<glm::vec3> plannedFor_;
    uint16_t plannedBars_ = 0;
    double replanAt_ = 0;
    const CombatPlayer* walker_ = nullptr;
    std::optional<glm::vec3> roamTo_;
    // Flag capture: where the enemy flag was last seen, the enemy row of the
    // HUD's flag panel last frame, and whether our soldier carries the flag.
    std::optional<glm::vec3> enemyFlagSeen_;
    std::string enemyFlagRow_;
    bool carrying_ = false;
    double nextGrenadeAt_ = 0;
};

}  // namespace client
