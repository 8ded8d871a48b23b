// The program's set-up gives a battle scene its effect manager as the scene
// loads, and the menu none.

#include "engine/core/scenes.h"
#include "game/fx/effect_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

class ClientBattleEffectsTest : public test::ClientSetUpTest {};

TEST_F(ClientBattleEffectsTest, ABattleMapSceneGetsItsEffectManagerAndTheMenuNone) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    EXPECT_EQ(EffectManager::Instance(), nullptr);
    // A battle map's scene, as the battle road will register one per map.
    engine::Scenes::Register("Harbour", [] { engine::GameObject::Create("Floor"); });
    engine::Scenes::Load("Harbour");
    ASSERT_TRUE(runtime.RunUntil([] { return engine::Scenes::ActiveSceneName() == "Harbour"; }, 5));
    EffectManager* manager = EffectManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject()->sceneHandle(), engine::Scenes::ActiveScene().handle);
    EXPECT_NE(manager->decalManager(), nullptr);
}

}  // namespace
