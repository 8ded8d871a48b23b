// The mode controllers by room mode, and the map-item templates they take
// from the object pool.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "game/battle/control_point_mode.h"
#include "game/battle/flag_capture_mode.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_game_mode.h"
#include "game/foundation/pool_wrapper.h"
#include "game/matchmaking/map_mode.h"

// The caller owns the controller and must expect null, which is the answer for each mode not
// listed, unknown numbers included.
std::unique_ptr<INetworkModeController> MakeGameMode(KXPlayerManager& roster, int32_t mapMode) {
    switch (static_cast<MapMode::MODE>(mapMode)) {
        case MapMode::MODE::ZOMBIE:
            return std::make_unique<ZombieGameMode>(roster);
        case MapMode::MODE::CONTROL_POINTS:
            return std::make_unique<ControllPointGameMode>(roster, roster.transform());
        case MapMode::MODE::CAPTURE_THE_FLAG: {
            // An existing "finish4" child is reused, so making the mode again on the same roster
            // does not add a second one.
            engine::Transform* parent = roster.transform()->Find("finish4");
            if (!parent)
                parent = engine::GameObject::Create("finish4", roster.transform())->transform();
            return std::make_unique<FlagCaptureMode>(roster, parent);
        }
        default:
            return nullptr;
    }
}

namespace {

// The root itself draws nothing; the renderer sits on the "Model" child. Each call makes a new
// material, so changing it on one object leaves the others as they are.
engine::GameObject* Shown(const std::string& name) {
    engine::GameObject* root = engine::GameObject::Create(name);
    engine::GameObject* model = engine::GameObject::Create("Model", root->transform());
    model->AddComponent<engine::MeshRenderer>()->SetMaterial(std::make_shared<engine::Material>());
    return root;
}

engine::GameObject* ControlPointMarker() {
    engine::GameObject* root = Shown("ControllPoint");
    engine::GameObject* plate = engine::GameObject::Create("Pill", root->transform());
    plate->AddComponent<engine::MeshRenderer>()->SetMaterial(std::make_shared<engine::Material>());
    // The three letter materials are only stored in the component here; the plate starts with a
    // blank one.
    auto* pill = plate->AddComponent<ControlPointPill>();
    pill->Aletter = std::make_shared<engine::Material>("LetterA");
    pill->Bletter = std::make_shared<engine::Material>("LetterB");
    pill->Cletter = std::make_shared<engine::Material>("LetterC");
    return root;
}

}  // namespace

// Registers builders, not finished objects. A key is the map-item group name, a slash and the
// template name, so a renamed template must be renamed wherever it is asked for.
void RegisterModeTemplates() {
    const std::string group = std::string(GroupKeyName(GroupKey::MapItems)) + "/";
    for (const char* name : {"FlagPointRed", "FlagPointBlue", "FlagRed", "FlagBlue"})
        engine::Resources::RegisterPrefab(group + name,
                                          [n = std::string(name)] { return Shown(n); });
    engine::Resources::RegisterPrefab(group + "ControllPoint", ControlPointMarker);
}

void BuildControlPoints(const engine::maps::MapData& map, engine::Transform& finish) {
    for (const engine::maps::ControlPoint& p : map.controlPoints) {
        // Indexes count from 1; an entry outside 1 to kControlPoints is skipped without a report.
        if (p.index < 1 || p.index > KXPlayerManager::kControlPoints)
            continue;
        const std::string name = "ControlPoint" + std::to_string(p.index);
        // Makes a repeated call harmless and settles duplicates: of two entries with index 2, the
        // first builds ControlPoint2 and the second is dropped with its position.
        if (finish.Find(name))
            continue;
        engine::GameObject* holder = engine::GameObject::Create(name, &finish);
        // Only the holder takes the map position; the three parts are hung under it afterwards.
        holder->transform()->SetPosition(p.position);
        for (const char* part : {"ControlPoint", "ControlPointAura", "ControlPointTablet"})
            Shown(part)->transform()->SetParent(holder->transform(), false);
    }
}

void SetPointOn(engine::GameObject& part, bool on) {
    // When switching on, the part may still be inactive during this loop, as SetActive comes last;
    // hence the true, which takes in inactive children.
    for (engine::Renderer* r : part.GetComponentsInChildren<engine::Renderer>(true))
        r->SetEnabled(on);
    part.SetActive(on);
}
