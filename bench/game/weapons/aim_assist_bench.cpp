// The aim assist's choice of target in a full room: 15 enemies around the local
// soldier, 5 of them inside the cone and one of those behind a wall, so the
// frame projects every soldier's markers and casts 5 rays. Counter:
// `winner_ok` is 1 when the expected soldier won every frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_remote.h"
#include "game/weapons/aim_assist/assist_target.h"
#include "game/weapons/aim_assist/shot_assistant.h"

namespace {

CombatPlayer* Soldier(glm::vec3 at) {
    engine::GameObject* root = engine::GameObject::Create("Soldier");
    root->transform()->SetPosition(at);
    auto* capsule = engine::GameObject::Create("Capsule", root->transform())
                        ->AddComponent<engine::CapsuleCollider>();
    capsule->SetCenter({0, PlayerRemote::kStandingCenter, 0});
    capsule->SetHeight(PlayerRemote::kStandingHeight);
    capsule->SetRadius(1);
    PlaceAssistTargets(*root);
    return root->AddComponent<CombatPlayer>();
}

void BM_AimAssistWinner(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    engine::Statics::ResetAll();
    std::vector<const CombatPlayer*> players;
    // Ten far off the centre, five near it at growing angles.
    for (int i = 0; i < 10; ++i) {
        const float a = 0.6f + static_cast<float>(i) * 0.5f;
        players.push_back(Soldier({40 * std::sin(a), 0, 40 * std::cos(a)}));
    }
    const CombatPlayer* expected = nullptr;
    for (int i = 0; i < 5; ++i) {
        CombatPlayer* p = Soldier({static_cast<float>(i) * 1.5f - 0.5f, 0, 50});
        players.push_back(p);
        if (i == 1)
            expected = p;
    }
    // The nearest to the centre stands behind a wall.
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    wall->transform()->SetPosition({-0.5f, 4, 25});
    wall->AddComponent<engine::BoxCollider>()->SetSize({1.5f, 10, 1});
    AssistCamera camera;
    camera.position = {0, 4.5f, 0};
    AutoAimConfiguration<CombatPlayer> config(10, 45, 0.5f, 1, 14, 25, 30, nullptr);
    bool ok = true;
    for (auto _ : state) {
        const auto w = ShotAssistant::GetTargetViewportProjectionInfo(players, camera, config);
        ok = ok && w.container == expected;
        benchmark::DoNotOptimize(w.ProjectionDirection);
    }
    state.counters["winner_ok"] = ok ? 1 : 0;
    engine::Statics::ResetAll();
}
BENCHMARK(BM_AimAssistWinner);

}  // namespace
