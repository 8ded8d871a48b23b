#pragma once
// Team gates: doors that slide open while a player who may pass is near and
// close when nobody is. No gate state travels: every client runs the same
// pass over the players it sees, at most every 100 ms of network time, and
// a moving leaf finishes its move before it turns back. The proximity scans
// over the roster (TeamScaner) also serve the weapons.

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/bounds.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/realtime/value.h"
#include "game/foundation/weapon_type.h"
#include "game/matchmaking/map_mode.h"

namespace engine {
class GameObject;
class Transform;
namespace maps {
struct MapData;
}
namespace ui {
class TweenPosition;
}
}  // namespace engine

class CombatPlayer;
class GatesManager;

enum class DoorState : uint8_t { Close = 10, Closing = 20, Opening = 30, Open = 40, Static = 50 };

// [SECTION] geometry

struct Line {
    glm::vec3 from{0};
    glm::vec3 direction{0};
};
struct SegmentLine {
    glm::vec3 from{0};
    glm::vec3 to{0};
};
struct LineWithDivider {
    Line line;
    glm::vec3 dividerOnLine{0};
};
struct SegLineWithDivider {
    SegmentLine line;
    float distanceToGoal = 0;
    glm::vec3 dividerOnLine{0};
    SegLineWithDivider() = default;
    SegLineWithDivider(const SegmentLine& segment, const glm::vec3& divider, const glm::vec3& goal);
    std::partial_ordering operator<=>(const SegLineWithDivider& o) const {
        return distanceToGoal <=> o.distanceToGoal;
    }
    bool operator==(const SegLineWithDivider& o) const {
        return distanceToGoal == o.distanceToGoal;
    }
};
struct DistanceSortedVector3 {
    glm::vec3 position{0};
    float sortDistance = 0;
    DistanceSortedVector3(const glm::vec3& p, const glm::vec3& goal);
    std::partial_ordering operator<=>(const DistanceSortedVector3& o) const {
        return sortDistance <=> o.sortDistance;
    }
    bool operator==(const DistanceSortedVector3& o) const { return sortDistance == o.sortDistance; }
};

// [SECTION] doors

class DoorTracer : public engine::Component {
public:
    int64_t TimeStamp() const { return launchTime; }
    WeaponType weaponType = WeaponType::NONE;
    virtual void Destroy() = 0;

protected:
    int64_t launchTime = 0;
};

class AutomaticDoor : public DoorTracer {
public:
    static constexpr float kGatesAdditionalCheckRange = 35;
    static constexpr float kAdditionalTouchDistance = 10;

    engine::Ref<engine::ui::TweenPosition> gatesTween;
    engine::Bounds additionalBounds;
    engine::Bounds initialBounds;
    float doorDelta = 0;
    uint8_t Team = 0;
    int32_t gateID = 0;
    float touchDistance = 20;
    float doorSpeed = 2;
    int64_t nextScanTime = 0;
    int64_t launchDelay = 200;
    bool active = true;
    float touchDistanceSecure = 20;

    void Start() override;
    DoorState currentState() const;
    float doorProgress() const;
    void OpenDoor();
    void CloseDoor();
    void Open() { OpenDoor(); }
    void Close() { CloseDoor(); }
    void SetGateProgress(float progress);
    void Synchronize(int64_t) {}
    void Synchronize(float normalizedProgress);
    bool isinCheck(const glm::vec3& point) const { return additionalBounds.Contains(point); }
    // Throws std::logic_error for a door without a collider.
    glm::vec3 GetCloseTargetPosition(const glm::vec3& target) const;
    const engine::Bounds& InitialBounds() const { return initialBounds; }
    engine::BoxCollider* doorCollider() const { return _collider.Get(); }
    static int64_t time();
    void Destroy() override;

private:
    engine::Ref<engine::BoxCollider> _collider;
};

// A map marker; nothing acts on it.
class Door : public engine::Component {
public:
    int32_t Team = 1;
};

// [SECTION] the scans

class TeamScaner {
public:
    static int32_t TeamScan(const glm::vec3& position, float distance, int32_t team, bool scanMe);
    static int32_t Scan(const glm::vec3& position, float distance, bool includingMe);
    static int32_t TeamScanWithColliderClosePoint(const AutomaticDoor& door, float distance,
                                                  int32_t team, bool scanBots, bool scanMe);
    static bool GetNearGatePoint(glm::vec3& point, CombatPlayer& player, const AutomaticDoor& door);
    static bool GetNearGatePointOptimised(glm::vec3& point, CombatPlayer&, const AutomaticDoor&) {
        point = glm::vec3(0);
        return false;
    }
};

// [SECTION] the emulator and the manager

class GatesController {
public:
    static constexpr int64_t scanDelay = 100;

    class GatesControllerMono : public engine::Component {
    public:
        GatesController* parent = nullptr;
        void FixedUpdate() override {
            if (parent)
                parent->ServerGateUpdateEmulation();
        }
    };

    GatesController(std::map<int32_t, engine::Ref<AutomaticDoor>>& gates, GatesManager* manager);
    ~GatesController();
    void ServerGateUpdateEmulation();
    bool Scan(const AutomaticDoor& door) const;
    static int32_t OtherTeam(int32_t team) { return team == 1 ? 2 : team == 0 ? 0 : 1; }
    // Whether the mode keeps each team to its own gates (else a gate opens
    // for anybody).
    static bool TeamGates(MapMode::MODE mode);
    void GateHandle(int32_t id, DoorState state, int64_t time, const engine::realtime::Table& data);
    void SyncHandle(int32_t id, int64_t time, const engine::realtime::Table& data);
    // Network ms of the last pass: 64-bit, so the pass keeps its pace however
    // long the server's clock has run.
    int64_t lastScanTime = 0;

private:
    std::map<int32_t, engine::Ref<AutomaticDoor>>& _gates;
    GatesManager* _manager;
    engine::Ref<GatesControllerMono> _emlUpdater;
};

class GatesManager {
public:
    GatesManager(engine::Transform* roster, bool useGates);
    void GateHandle(int32_t id, DoorState state, int64_t time, const engine::realtime::Table& data);
    void SyncHandle(int32_t id, int64_t time, const engine::realtime::Table& data);
    const std::map<int32_t, engine::Ref<AutomaticDoor>>& Gates() const { return _gates; }
    GatesController& emulator() { return *_emulator; }

    // The doors of a map's gates, built under the parent: each a door object
    // at the leaf's place with the leaf's box and its slide.
    static void BuildDoors(const engine::maps::MapData& map, engine::Transform* parent);

private:
    AutomaticDoor* Find(int32_t id, std::string_view who) const;
    std::map<int32_t, engine::Ref<AutomaticDoor>> _gates;
    std::unique_ptr<GatesController> _emulator;
};
