#include "game/battle_ui/game_hud.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

TEST(GameHudTest, Placeholder) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    auto* hud = engine::GameObject::Create("Hud")->AddComponent<GameHUD>();
    EXPECT_EQ(GameHUD::Instance(), hud);
}

}  // namespace
