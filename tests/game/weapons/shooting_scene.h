/*
 * Sets up a whole battle in memory and lets a test drive it frame by frame. Building the scene
 * writes data files, installs the services and hooks, and hands the roster keyed tables for the
 * room and the local player. After that SpawnMe and AddSoldier bring soldiers in through battle
 * events, AddItem and Box place colliders, and Frames steps the runtime until a condition holds.
 * The hooks point at the scene's own panel members, so what a test sets there is what the next
 * call through a hook sees.
 */
#pragma once
// A battle room as the roster builds it, with the program's soldier and
// weapons assembly: the local soldier (his firing controller armed from the
// server's weapon tables) and other players' soldiers spawned where a test
// puts them, on a ground box, with walls and items the test adds. The
// battle HUD is a panel the test reads and sets.

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "backend/battle/weapon_rules.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/collider.h"
#include "engine/physics/map_colliders.h"
#include "engine/render/screen.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/service_hooks.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/control/soldier_control_settings.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/soldier/soldier_services.h"
#include "game/weapons/model/item_tracer.h"
#include "game/weapons/shooting/shot_controller.h"
#include "game/weapons/weapons_services.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace test {

namespace rt = engine::realtime;
namespace server = backend::battle;

// Only the two flags can be changed by a test; the rest is fixed. The joystick circle around (200,
// 200) has a radius of 10000, so every point of the 1280 by 720 screen lies inside it.
struct PanelHud final : SoldierHud {
    bool blocked = false;
    bool menu = false;
    bool IsControllsBlocked() const override { return blocked; }
    bool IsShowMenu() const override { return menu; }
    bool HasHUD() const override { return true; }
    glm::vec2 GetLeftJoystickScreenPos() const override { return {200, 200}; }
    float GetLeftJoystickScreenRadius() const override { return 10000; }
    bool IsCrouchBtnPressed() const override { return false; }
    bool IsJumpBtnPressed() const override { return false; }
    void SetLeftJoystickInsideMarkerPos(float, float) override {}
};

// Records calls instead of drawing. The vectors keep each call in order, repeats included, so a
// test can check how often and in what sequence the panel was told something.
struct CrosshairPanel final : FiringHud {
    std::vector<std::pair<glm::vec4, bool>> colours;
    std::vector<float> sizes;
    std::vector<float> bars;
    void SetCrosshairColor(const glm::vec4& c, bool tween) override {
        colours.emplace_back(c, tween);
    }
    void SetCrosshairRectSize(float size) override { sizes.push_back(size); }
    void PlayCenterRadialProgressBar(float seconds) override { bars.push_back(seconds); }
    std::vector<WeaponType> crosshairTypes;
    int32_t weaponPanelShown = 0;
    std::vector<int32_t> grenadeCounts;
    // Stays empty until the first call, which tells "never set" apart from "set to false". Only
    // the latest state is kept.
    std::optional<bool> grenadeButton;
    std::vector<float> grenadeCooldown;
    void SetCrosshairType(WeaponType type) override { crosshairTypes.push_back(type); }
    void ShowWeapon() override { ++weaponPanelShown; }
    void SetGrenadeCount(int32_t count) override { grenadeCounts.push_back(count); }
    void SetGreanadeButtonState(bool state) override { grenadeButton = state; }
    void SetGrenadeCooldownProgress(float factor) override { grenadeCooldown.push_back(factor); }
};

// A weapon of the server's tables: medium range `distance`, long range
// `radius`, widest spread `angle` degrees.
inline server::WeaponStats Stats(int32_t id, WeaponType type, std::string name,
                                 int32_t distance = 10, int32_t radius = 20, float angle = 4,
                                 int32_t magazine = 30) {
    server::WeaponStats s;
    s.id = id;
    s.systemName = std::move(name);
    s.type = static_cast<uint8_t>(type);
    s.intervalMs = 100;
    s.reloadMs = 1000;
    s.magazine = magazine;
    // Four magazines in all: the default of 30 rounds gives 120.
    s.totalAmmo = magazine * 4;
    s.velocity = 10;
    s.lifeMs = 1000;
    // The first limit is half the medium one in whole numbers: 10 gives limits of 5, 10 and 20,
    // while 15 would give 7. The limits rise only while `radius` is larger than `distance`.
    s.bands[0] = {distance / 2, 5, 9};
    s.bands[1] = {distance, 3, 6};
    s.bands[2] = {radius, 1, 2};
    s.spreadMin = 0;
    s.spreadMax = angle;
    return s;
}

// A weapon's slot is its place in the list, used both as the table's key and inside the weapon's
// own table. An empty list gives an empty table.
inline rt::Table Slots(const std::vector<server::WeaponStats>& weapons) {
    rt::Table t;
    for (size_t i = 0; i < weapons.size(); ++i)
        t.Set(static_cast<int32_t>(i), server::WeaponTable(weapons[i], static_cast<int32_t>(i)));
    return t;
}

class ShootingScene {
public:
    // The local player's actor number, so soldiers added by a test need other numbers.
    static constexpr int32_t kMe = 1;
    static constexpr double kFrame = 1.0 / 60.0;

    // What a test may vary before the scene is built. It is read only in the constructor, so
    // changing a Room afterwards has no effect on the scene.
    struct Room {
        MapMode::MODE mode = MapMode::MODE::DEATHMATCH;
        bool friendlyFire = false;
        std::vector<server::WeaponStats> weapons = {Stats(11, WeaponType::MACHINE_GUN, "MG_Rifle")};
        // The local player's shot forces (battle parameter 118), when set.
        std::optional<rt::Table> shotForces;
        std::optional<server::WeaponStats> grenade;
        // Read only when `grenade` is set.
        int32_t grenades = 0;
        // Taunt slots: the taunt id of each and one cooldown in ms.
        std::vector<int16_t> taunts;
        // Shared by all the taunt slots.
        int32_t tauntCooldownMs = 10000;
    };

    ShootingScene() : ShootingScene(Room{}) {}
    // The order matters: the roster component must exist before Init, the room's settings go in
    // before the game state, and the local player must have come out of the game state before his
    // controller is set up.
    explicit ShootingScene(const Room& room) {
        engine::Screen::SetResolution(1280, 720, true);
        data.Write("Sounds/OldBattleEventSounds/_assets.json",
                   R"({"audio": {"FallDown": {"length": 0.5}}})");
        // The program's own presentation data (shake presets included).
        std::ifstream asset(SHOOTER_DATA_DIR "/Weapons/DataAssets/WeaponsDataAsset.json");
        std::stringstream text;
        text << asset.rdbuf();
        data.Write("Weapons/DataAssets/WeaponsDataAsset.json", text.str());
        // Centred at -0.5 and 1 high, so its top is at y = 0, the height most soldiers are spawned
        // at. It ends 200 from the origin on x and z; a test that wants no ground goes beyond
        // that.
        Box("Ground", {0, -0.5f, 0}, {400, 1, 400});
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        SoldierServices::Install();
        WeaponsServices::Install();
        // These hooks capture the scene's address and return its members, so a copy of the scene
        // would not be the one they serve.
        SoldierHooks::HudSlot() = [this]() -> SoldierHud* { return &hud; };
        BaseShotController::HudSlot() = [this]() -> FiringHud* { return &crosshair; };
        ServiceHooks::battleHudState = [this]() -> std::optional<int32_t> { return hudState; };
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        using rooms::K;
        // Starts from the shared sample settings and overrides just the two values a Room can
        // choose.
        rt::Table settings = rooms::ByteSettings();
        settings.Set(K(8), static_cast<uint8_t>(room.mode));
        settings.Set(K(5), room.friendlyFire);
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        // Movement figures of the battle parameters, then the weapons.
        rt::Table info{{K(76), int32_t{7}}, {K(36), false},   {K(3), 4.0f},  {K(95), 10.0f},
                       {K(2), 20.0f},       {K(92), 3.0f},    {K(1), 0.5f},  {K(116), int32_t{300}},
                       {K(119), 360.0f},    {K(120), 100.0f}, {K(121), 0.1f}};
        // Built while `info` holds only movement figures; the weapon, grenade and taunt tables are
        // added afterwards for the game state.
        const SoldierControlSettings movement(info);
        info.Set(K(94), Slots(room.weapons));
        rt::Table grenades;
        if (room.grenade) {
            // The grenade's table is made for slot 4 but filed under key 0 of its own list. The
            // one count is written under two keys, so both start equal.
            rt::Table g = server::WeaponTable(*room.grenade, 4);
            g.Set(K(92), room.grenades);
            g.Set(K(91), room.grenades);
            grenades.Set(int32_t{0}, std::move(g));
        }
        // Set even without a grenade, so the key is present with an empty table. Taunts and shot
        // forces, in contrast, leave their keys out when there are none.
        info.Set(K(117), std::move(grenades));
        if (!room.taunts.empty()) {
            rt::Table slots;
            for (size_t i = 0; i < room.taunts.size(); ++i)
                slots.Set(static_cast<int32_t>(i), rt::Table{{K(99), room.taunts[i]},
                                                             {K(97), int16_t{20}},
                                                             {K(98), uint8_t{1}},
                                                             {K(96), room.tauntCooldownMs}});
            info.Set(K(106), std::move(slots));
        }
        if (room.shotForces)
            info.Set(K(118), *room.shotForces);
        rt::Table me{{K(242), std::string("me")}, {K(241), int32_t{501}}, {K(96), info}};
        // The actor number and the player's table arrive together; the next statement dereferences
        // Me(), so the local player has to exist once this returns.
        roster->SetGameState(rt::Table{
            {K(97), kMe}, {K(98), std::move(me)}, {K(77), false}, {K(95), int64_t{1000}}});
        Me()->GetComponent<SoldierController>()->Setup(movement);
        runtime.Step(kFrame);
    }
    // Drops the callback that captured this scene, so nothing reads `hudState` after it is
    // destroyed.
    ~ShootingScene() { ServiceHooks::battleHudState = nullptr; }

    CombatPlayer* Me() const { return roster->LocalPlayer(); }
    ShotController* Firing() const { return Me()->GetComponent<ShotController>(); }

    // The local player spawned at a point of a team, facing `yaw` degrees
    // (0 along +z, 90 along +x). Not at the world's origin: the pooled
    // soldiers wait there and push him off.
    bool SpawnMe(const glm::vec3& at, int16_t team, float yaw = 0) {
        // The camera keeps angles of its own, so they are set to match the spawn: the same yaw,
        // with the other angle at zero.
        Spawn(kMe, at, team, yaw);
        if (auto* look = Me()->GetComponent<SoldierCamera>()) {
            look->x = yaw;
            look->y = 0;
        }
        // Until the soldier stands there.
        const glm::vec3 flat{at.x, 0, at.z};
        // Waits for him to be alive and within 0.01 of the spot. Both points are flattened to y =
        // 0 first, so settling onto the ground does not count as being off the mark. Gives false
        // after 5 seconds, which is why callers assert the result.
        return Frames([&] {
            const glm::vec3 p = Me()->transform()->position();
            return !Me()->IsDead() && glm::distance(glm::vec3(p.x, 0, p.z), flat) < 0.01f;
        });
    }

    // Another player joined and spawned at a point.
    // With weapons, the server's weapon tables by slot.
    CombatPlayer* AddSoldier(int32_t actor, int16_t team, const glm::vec3& at,
                             const std::vector<server::WeaponStats>& weapons = {}) {
        using rooms::K;
        rt::Table info{{K(76), int32_t{7}}, {K(36), false}};
        if (!weapons.empty()) {
            info.Set(K(94), Slots(weapons));
            info.Set(K(117), rt::Table{});
        }
        // He must join before he can spawn. Name and number follow from the actor: actor 2 becomes
        // "p2" with 602.
        roster->OnBattleEvent(ZarvoEventCode::PlayerDataReady, actor,
                              rt::Table{{K(242), "p" + std::to_string(actor)},
                                        {K(241), int32_t{600 + actor}},
                                        {K(96), std::move(info)}});
        Spawn(actor, at, team, 0);
        CombatPlayer* p = roster->Player(actor);
        // Placed now, not by interpolation later.
        if (p)
            p->transform()->SetPosition(at);
        // Null when the roster holds no such player, so a test that needs him should check. No
        // frame is run here, unlike in SpawnMe.
        return p;
    }

    // A live item of a player: an object with a tracer and, when named, a
    // child collider of that name.
    engine::GameObject* AddItem(CombatPlayer& owner, WeaponType type, int64_t stamp,
                                const glm::vec3& at, const std::string& colliderName = {}) {
        // The same stamp and type go to the tracer on the object and to the owner's register.
        // Without a collider name the item has no collider from here, and can only be found
        // through its owner.
        engine::GameObject* item = engine::GameObject::Create("Item");
        item->transform()->SetPosition(at);
        auto* tracer = item->AddComponent<ItemTracer>();
        tracer->SetTimeStamp(stamp);
        tracer->SetWeaponType(type);
        if (!colliderName.empty()) {
            engine::GameObject* c = engine::GameObject::Create(colliderName, item->transform());
            c->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
        }
        owner.RegisterItem(stamp, item, type);
        return item;
    }

    // `at` is the centre and `size` the full extent: a wall at height 3 that is 6 high runs from 0
    // to 6.
    engine::GameObject* Box(const std::string& name, const glm::vec3& at, const glm::vec3& size) {
        engine::GameObject* box = engine::GameObject::Create(name);
        box->transform()->SetPosition(at);
        box->AddComponent<engine::BoxCollider>()->SetSize(size);
        return box;
    }

    // False means the time ran out before `done` held.
    bool Frames(const std::function<bool()>& done, double seconds = 5) {
        return runtime.RunUntil(done, seconds, kFrame);
    }

    // Members are built in this order and destroyed in reverse: `fresh` comes before everything
    // that uses the engine, and `clock` before the runtime that holds its address.
    FreshEngine fresh;
    DataFolder data;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    PanelHud hud;
    CrosshairPanel crosshair;
    // Read anew at each call of the hook. A test can change it at any time, or empty it to report
    // no state.
    std::optional<int32_t> hudState = BattleNetworkManager::HUD_PLAY;
    KXPlayerManager* roster = nullptr;

private:
    // The one path by which any soldier enters, local or not. The yaw is written under two keys,
    // which must agree.
    void Spawn(int32_t actor, const glm::vec3& at, int16_t team, float yaw) {
        using rooms::K;
        rt::Table where{{K(1), at.x}, {K(2), at.y}, {K(3), at.z},
                        {K(4), 0.0f}, {K(5), yaw},  {K(7), yaw}};
        roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, actor,
                              rt::Table{{K(237), std::move(where)},
                                        {K(239), team},
                                        {K(100), int32_t{100}},
                                        {K(99), int32_t{20}}});
    }
};

}  // namespace test
