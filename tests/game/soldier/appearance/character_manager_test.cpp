// The pooled soldier models by name, and the weapon skin switch: which
// texture each request loads, and requests made while the weapon is away.

#include "game/soldier/appearance/character_manager.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/soldier/appearance/player_customisator.h"
#include "game/soldier/soldier_services.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// Two subjects share one base fixture: taking soldier models from the pool, and switching the
// texture on a weapon. The base holds a fresh engine, a log capture and a runtime on a manual
// clock. The derived fixture adds a temporary data folder with three textures of different widths,
// so the width on the weapon's material tells which one came in. Loads finish while frames run, so
// a test makes its request first, then runs the runtime, then reads the width.
class CharacterManagerTest : public ::testing::Test {
protected:
    // Counts over the whole log captured so far, so the number grows within a test: one after the
    // first miss, two after the second.
    size_t Missing() const {
        size_t n = 0;
        for (const auto& line : log.Lines())
            n +=
                line.text.starts_with("KXM-1085 ERROR. CharacterManager.GetPlayerEnemy. PoolLog: ");
        return n;
    }
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(CharacterManagerTest, TheOtherPlayersModelComesFromThePoolOrIsReportedMissing) {
    PoolWrapper::Instance()->Init();
    // The pool is initialised but holds no templates yet, so both requests return null and each
    // one logs its own report.
    EXPECT_EQ(CharacterManager::GetPlayerEnemy(nullptr), nullptr) << "no template registered";
    EXPECT_EQ(Missing(), 1u);
    EXPECT_EQ(CharacterManager::GetPlayerEnemy(nullptr), nullptr);
    EXPECT_EQ(Missing(), 2u);

    KXPlayerManager::RegisterCharacterTemplates();
    SoldierServices::Install();
    engine::GameObject* parent = engine::GameObject::Create("Stage");
    parent->transform()->SetPosition({10, 0, 0});
    engine::GameObject* model = CharacterManager::GetPlayerEnemy(parent->transform());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "Enemy_Fighter_locomotion");
    EXPECT_EQ(model->transform()->parent(), parent->transform());
    // The parent stands at x = 10 and the model keeps its world x of 0, so its local x is 0 - 10 =
    // -10.
    EXPECT_FLOAT_EQ(model->transform()->localPosition().x, -10) << "world placement kept";
    auto* cloth = model->GetComponent<PlayerCustomisator>();
    ASSERT_NE(cloth, nullptr);
    EXPECT_FALSE(cloth->LocalPlayer);
    engine::GameObject* mine = CharacterManager::GetPlayer(nullptr);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->GetComponent<PlayerCustomisator>()->LocalPlayer);
    EXPECT_NE(mine->transform()->Find("Gloves_hands01"), nullptr);
    EXPECT_NE(
        mine->transform()->Find("Gloves_hands01")->gameObject()->GetComponent<HandTextureLoader>(),
        nullptr);
}

class TextureSwitchTest : public CharacterManagerTest {
protected:
    TextureSwitchTest() {
        std::filesystem::create_directories(data.path() / "Textures");
        std::ofstream(data.path() / "Textures/_assets.json")
            << R"({"textures": {"own": {"width": 8, "height": 8},
                                "desert": {"width": 16, "height": 16},
                                "winter": {"width": 32, "height": 32}}})";
        // The manifest stream is a temporary, closed at the end of its statement, so the file is
        // complete before the folder is handed over.
        engine::Resources::SetDataFolder(data.path());
        weapon = engine::GameObject::Create("Weapon");
        material = std::make_shared<engine::Material>("Skin");
        weapon->AddComponent<engine::MeshRenderer>()->SetMaterial(material);
        skins = weapon->AddComponent<RuntimeTextureSwitch>();
        skins->Folder = "Textures/";
        skins->TextureID = "own";
        // Skin 0 is TextureID (width 8); higher numbers count through this list from one, so 1 is
        // "desert" (16) and 2 is "winter" (32).
        skins->textureIDList = "desert,winter";
    }
    // The width of the texture loaded last, once the load has come in.
    int Loaded(int expected) {
        // The result of the wait is ignored on purpose: on a timeout the real width is returned,
        // and the caller's comparison prints it.
        runtime.RunUntil([&] { return Width() == expected; }, 1.0);
        return Width();
    }
    int Width() const {
        // Zero stands for no texture yet, which none of the three widths can be mistaken for.
        auto t = material->mainTexture();
        return t ? t->width() : 0;
    }

    test::TempFolder data;
    engine::GameObject* weapon = nullptr;
    engine::MaterialPtr material;
    RuntimeTextureSwitch* skins = nullptr;
};

TEST_F(TextureSwitchTest, SwitchesBySkinNumberAndASkinBeyondTheListLoadsNothing) {
    ASSERT_EQ(Loaded(8), 8) << "its own texture when it starts";
    skins->Switch(2);
    EXPECT_EQ(Loaded(32), 32);
    skins->Switch(3);
    // The number is taken over even though the list has only two entries; only the load is left
    // out.
    EXPECT_EQ(skins->currentTextureID, 3);
    // There is no width to wait for here, so a few frames give an unwanted load the time to show
    // itself.
    runtime.RunFrames(3);
    EXPECT_EQ(Width(), 32) << "nothing loaded";
    skins->Switch(3);
    skins->Switch(0);
    EXPECT_EQ(Loaded(8), 8);
}

TEST_F(TextureSwitchTest, ARequestWhileInactiveWaitsForTheNextEnable) {
    // The first load has to be in before the weapon goes inactive, or the unchanged width below
    // would prove nothing.
    ASSERT_EQ(Loaded(8), 8);
    weapon->SetActive(false);
    skins->Switch(1);
    skins->Switch(0);  // the current skin: ignored, skin 1 stays asked for
    runtime.RunFrames(3);
    EXPECT_EQ(Width(), 8);
    // The request is kept in this field while the weapon is inactive, and the next enable acts on
    // it.
    EXPECT_EQ(skins->nextTextureID, 1);
    weapon->SetActive(true);
    EXPECT_EQ(Loaded(16), 16);
    EXPECT_EQ(skins->currentTextureID, 1);
}

}  // namespace
