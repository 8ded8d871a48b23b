// The cloth system on a synthetic model: defaults, the hair and mask rules
// in both orders, zombie dressing, taunt props, the frost material, the
// first-person hands' glove texture and the menu preparation.

#include "game/soldier/appearance/player_customisator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_remote.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/configuration.h"
#include "game/fx/fx_hooks.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/soldier/appearance/character_manager.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "tests/game/soldier/appearance/cloth_fixture.h"
#include "tests/game/soldier/soldier_scene.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"

namespace {

using test::Shown;

// Drives the cloth system through SetCloth and its hide, frost, taunt and pool calls, then reads
// back which meshes are visible and which item is selected. The two are separate states: an item
// can be selected but hidden, and a zombie group can be visible without being selected. Most rules
// here follow from that split. The first fixture uses a bare model outside a battle; the battle
// fixture runs on a full soldier scene. Each model must be activated and run for a frame before
// its cloth is used.
class MenuClothTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::BuildClothModel();
        model->AddComponent<PlayerRemote>();
        model->AddComponent<NetworkTransformReceiver>();
        model->SetActive(true);
        // One frame lets the components start; the tests rely on the default cloth being in place
        // after it.
        runtime.RunFrames(1);
        cloth = model->GetComponent<PlayerCustomisator>();
    }
    // Returns names in the order of the cloth table, so expected lists have to follow that order.
    // Objects a test adds by itself are not in the table and do not appear.
    std::vector<std::string> ShownParts() const {
        std::vector<std::string> out;
        for (const test::ClothMesh& mesh : test::kSyntheticCloth)
            if (Shown(model, mesh.name))
                out.push_back(mesh.name);
        return out;
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* model = nullptr;
    PlayerCustomisator* cloth = nullptr;
};

TEST_F(MenuClothTest, StartsWithTheDefaultsShownAndTheNetworkPartsOff) {
    ASSERT_TRUE(cloth->IsInit());
    // The hair is a second mesh of the head item, so one default head accounts for two entries.
    // Hats, masks and props have no default and are absent.
    EXPECT_EQ(ShownParts(),
              (std::vector<std::string>{"Heads_head01", "Heads_head01_hair", "Shirts_torso01",
                                        "Boots_foot01", "Pants_legs01", "Gloves_hand01"}));
    EXPECT_FALSE(model->GetComponent<PlayerRemote>()->enabled());
    EXPECT_FALSE(model->GetComponent<NetworkTransformReceiver>()->enabled());
    // The default comes back as the item field alone, not as the full object name
    // "Shirts_torso01".
    EXPECT_EQ(cloth->DefaultCloth(KXWearType::Shirts), "torso01");
    EXPECT_EQ(cloth->DefaultCloth(KXWearType::Hats), "");
    // A mesh of no kind stays hidden and in no group.
    EXPECT_FALSE(Shown(model, "Extra_Zombie"));
}

TEST_F(MenuClothTest, SwitchesOneGroupPerKindAndAnEmptyNameShowsTheDefault) {
    cloth->SetCloth(KXWearType::Shirts, "ShirtCamo", false);
    EXPECT_TRUE(Shown(model, "Shirts_ShirtCamo"));
    EXPECT_FALSE(Shown(model, "Shirts_torso01"));
    cloth->SetCloth(KXWearType::Shirts, "", false);
    EXPECT_TRUE(Shown(model, "Shirts_torso01"));
    EXPECT_FALSE(Shown(model, "Shirts_ShirtCamo"));
    // An unknown item leaves the kind bare.
    cloth->SetCloth(KXWearType::Shirts, "ShirtNothing", false);
    EXPECT_FALSE(Shown(model, "Shirts_torso01"));
    // A name that matches no group hides the old shirt but does not replace the selection, so
    // torso01 is still the selected item while nothing is shown.
    EXPECT_EQ(cloth->Selected(KXWearType::Shirts)->SystemName(), "torso01");
    // The Hats default is empty: taking a hat off shows nothing.
    cloth->SetCloth(KXWearType::Hats, "HatCamo", false);
    cloth->SetCloth(KXWearType::Hats, "", false);
    EXPECT_FALSE(Shown(model, "Hats_HatCamo"));
    // Same split for hats: the hat is hidden but still selected, and the head rules below depend
    // on it.
    EXPECT_EQ(cloth->Selected(KXWearType::Hats)->SystemName(), "HatCamo");
}

// Each case gives its orders in sequence and the final visibility of HeadPilot and its hair. A hat
// chosen first hides the hair when the head is set; chosen afterwards, it leaves hair that is
// already shown alone. A full mask, one with an "_H" part, hides head and hair in the same way,
// and only when it comes first.
TEST_F(MenuClothTest, HeadRulesAreJudgedWhenTheHeadIsSet) {
    struct Case {
        const char* what;
        std::vector<std::pair<KXWearType, std::string>> orders;
        bool hair;
        bool head;
    } cases[] = {
        {"hat before head",
         {{KXWearType::Hats, "HatCamo"}, {KXWearType::Heads, "HeadPilot"}},
         false,
         true},
        {"hat after head",
         {{KXWearType::Heads, "HeadPilot"}, {KXWearType::Hats, "HatCamo"}},
         true,
         true},
        {"hat taken off stays selected",
         {{KXWearType::Hats, "HatCamo"}, {KXWearType::Hats, ""}, {KXWearType::Heads, "HeadPilot"}},
         false,
         true},
        {"full mask before head",
         {{KXWearType::Masks, "MaskNinja"}, {KXWearType::Heads, "HeadPilot"}},
         false,
         false},
        {"full mask after head",
         {{KXWearType::Heads, "HeadPilot"}, {KXWearType::Masks, "MaskNinja"}},
         true,
         true},
        {"plain mask",
         {{KXWearType::Masks, "MaskBasic"}, {KXWearType::Heads, "HeadPilot"}},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FreshEngine fresh2;
        // A new model per case, so no selection carries over from the previous one.
        engine::GameObject* m = test::BuildClothModel();
        m->SetActive(true);
        runtime.RunFrames(1);
        auto* cl = m->GetComponent<PlayerCustomisator>();
        for (const auto& [kind, name] : c.orders)
            cl->SetCloth(kind, name, false);
        EXPECT_EQ(Shown(m, "Heads_HeadPilot_hair"), c.hair && c.head);
        EXPECT_EQ(Shown(m, "Heads_HeadPilot"), c.head);
        // The default head has to go in every case, even where the new head itself ends up hidden.
        EXPECT_FALSE(Shown(m, "Heads_head01"));
    }
}

TEST(ClothMaskDefault, AMaskThatIsTheKindsDefaultNeverHidesTheHead) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* m = test::BuildClothModel();
    // This field takes the full object name, unlike SetCloth, which takes the item name. It has to
    // be set before the model is activated, as the defaults are applied at start.
    m->GetComponent<PlayerCustomisator>()->Mask = "Masks_MaskNinja";
    m->SetActive(true);
    runtime.RunFrames(1);
    auto* cloth = m->GetComponent<PlayerCustomisator>();
    EXPECT_TRUE(Shown(m, "Masks_MaskNinja_H")) << "the default mask is shown at start";
    // The same mask chosen through SetCloth before the head would hide it, as the "full mask
    // before head" case shows; as the default it does not.
    cloth->SetCloth(KXWearType::Heads, "HeadPilot", false);
    EXPECT_TRUE(Shown(m, "Heads_HeadPilot"));
}

TEST_F(MenuClothTest, AZombieDressingLeavesTheOwnSelectionAndTheFrostOnlyReachesIt) {
    cloth->SetCloth(KXWearType::Shirts, "ShirtCamo", false);
    cloth->SetCloth(KXWearType::Shirts, "Zombie", true);
    EXPECT_TRUE(Shown(model, "Shirts_Zombie"));
    EXPECT_FALSE(Shown(model, "Shirts_ShirtCamo"));
    // The last argument marks a zombie dressing: it changes what is visible and leaves the
    // selection on ShirtCamo.
    EXPECT_EQ(cloth->Selected(KXWearType::Shirts)->SystemName(), "ShirtCamo");

    auto frost = std::make_shared<engine::Material>("Frost");
    // The frost follows the selection, not visibility. ShirtCamo is hidden at this point and still
    // takes it, while the visible zombie shirt does not.
    cloth->SetMaterial(frost);
    auto materialOf = [&](const char* name) {
        return test::Part(model, name)->GetComponent<engine::Renderer>()->sharedMaterial();
    };
    EXPECT_EQ(materialOf("Shirts_ShirtCamo"), frost);
    EXPECT_EQ(materialOf("Pants_legs01"), frost);
    EXPECT_NE(materialOf("Shirts_Zombie"), frost);
    cloth->RevertMaterials();
    // Compared by name, since each mesh's original material carries the name of its mesh.
    EXPECT_EQ(materialOf("Shirts_ShirtCamo")->name(), "Shirts_ShirtCamo");
    EXPECT_EQ(materialOf("Pants_legs01")->name(), "Pants_legs01");

    // Brings back the selected items, so the shirt that returns is ShirtCamo and not the model's
    // default torso01.
    cloth->SetDefaultCloth();
    EXPECT_TRUE(Shown(model, "Shirts_ShirtCamo"));
    EXPECT_TRUE(Shown(model, "Shirts_Zombie")) << "the default cloth does not hide zombie groups";
}

TEST(ClothFrost, AKindWithoutItsDefaultMeshDoesNotStopTheKindsAfterIt) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* m = test::BuildClothModel();
    // Boots are the first kind selected; this model lacks their default.
    m->GetComponent<PlayerCustomisator>()->Boot = "Boots_none01";
    m->SetActive(true);
    runtime.RunFrames(1);
    auto* cloth = m->GetComponent<PlayerCustomisator>();
    auto frost = std::make_shared<engine::Material>("Frost");
    cloth->SetMaterial(frost);
    // The shirt stands for the kinds handled after the boots, for both applying the frost and
    // taking it off again.
    auto* shirt = test::Part(m, "Shirts_torso01")->GetComponent<engine::Renderer>();
    EXPECT_EQ(shirt->sharedMaterial(), frost);
    cloth->RevertMaterials();
    EXPECT_EQ(shirt->sharedMaterial()->name(), "Shirts_torso01");
}

TEST_F(MenuClothTest, TauntPropsShowAndHideByTauntId) {
    // The id picks the prop by its item name: 3 shows "Others_Taunt3" and leaves "Others_Taunt8"
    // hidden.
    cloth->InitTaunt(true, 3);
    EXPECT_TRUE(Shown(model, "Others_Taunt3"));
    EXPECT_FALSE(Shown(model, "Others_Taunt8"));
    cloth->InitTaunt(true, 5);  // no prop: nothing happens
    cloth->InitTaunt(false, 3);
    EXPECT_FALSE(Shown(model, "Others_Taunt3"));
}

TEST_F(MenuClothTest, HidingAndThePoolHooksHideEverything) {
    cloth->SetCloth(KXWearType::Shirts, "Zombie", true);
    cloth->HideCloth();
    // A zombie group is no selection: only hiding everything reaches it.
    EXPECT_EQ(ShownParts(), std::vector<std::string>{"Shirts_Zombie"});
    // Hiding did not clear the selection, so this call can show the same items again.
    cloth->SetDefaultCloth();
    EXPECT_TRUE(Shown(model, "Shirts_torso01"));
    // Going back to the pool also hides the zombie shirt, which HideCloth left visible, so the
    // model leaves with nothing shown.
    cloth->OnSendToPool();
    EXPECT_TRUE(ShownParts().empty());
}

TEST_F(MenuClothTest, AClothMeshWithoutARendererIsReported) {
    engine::LogCapture log;
    engine::GameObject* bare = engine::GameObject::Create("Hats_HatBare", model->transform());
    auto* part = bare->AddComponent<ClothModel>();
    // Without a renderer the call reports the problem and leaves the object's active state
    // untouched.
    part->SetVisualState(true);
    runtime.RunFrames(1);
    // The whole list is compared, so a second report would fail the test as well as a missing one.
    EXPECT_EQ(
        test::HandedOverReports(log),
        (std::vector<std::string>{"[ClothModel.SetVisualState(state=True)] _renderer is null"}));
    EXPECT_TRUE(bare->activeSelf()) << "left as it was";
}

// Names are split at underscores into kind, item and secondary part: "Heads_head01_hair" gives
// "head01" and "hair". A field that is not there comes back as an empty string.
TEST(ClothName, FieldsOfTheObjectName) {
    EXPECT_EQ(PlayerCustomisator::GetSystemName("Boots_foot01"), "foot01");
    EXPECT_EQ(PlayerCustomisator::GetSystemName("Heads_head01_hair"), "head01");
    EXPECT_EQ(PlayerCustomisator::GetSystemName(""), "");
    EXPECT_EQ(ClothModelController::GetSecondaryName("Heads_head01_hair"), "hair");
    EXPECT_EQ(ClothModelController::GetSecondaryName("Heads_head01"), "");
}

// [SECTION] in a battle

class BattleClothTest : public ::testing::Test {
protected:
    test::SoldierScene scene;
};

TEST_F(BattleClothTest, TheLocalModelsHandsTakeTheGlovesTextureExceptSantaAndMummy) {
    engine::GameObject* model = test::BuildClothModel(true);
    engine::GameObject* hands = engine::GameObject::Create("Gloves_hands01", model->transform());
    hands->AddComponent<engine::MeshRenderer>()->SetMaterial(
        std::make_shared<engine::Material>("Hands"));
    // Added before the model is activated, so the cloth system finds the loader when it starts;
    // the size check below confirms it holds exactly this one.
    auto* loader = hands->AddComponent<HandTextureLoader>();
    loader->TextureID = "own";
    model->SetActive(true);
    scene.runtime.RunFrames(1);
    auto* cloth = model->GetComponent<PlayerCustomisator>();
    ASSERT_EQ(cloth->HandTextureLoaders().size(), 1u);
    EXPECT_FALSE(Shown(model, "Shirts_torso01")) << "the local model is not dressed by itself";
    // The rows run in order on one model, so each starts from the texture the previous one left.
    // Santa and Mummy expect the camo texture because they change nothing, and the empty name
    // falls back to the default glove hand01.
    const struct {
        const char* gloves;
        const char* hands;
    } cases[] = {{"GlovesCamo", "CLOTH_gloves_camo_Color"},
                 {"GlovesSanta", "CLOTH_gloves_camo_Color"},
                 {"GlovesMummy", "CLOTH_gloves_camo_Color"},
                 {"", "CLOTH_gloves_hand01_Color"}};
    for (const auto& c : cases) {
        cloth->SetCloth(KXWearType::Gloves, c.gloves, false);
        // Only the requested id is compared; no texture has to be loaded for this.
        EXPECT_EQ(loader->TextureID, c.hands) << c.gloves;
    }
}

TEST_F(BattleClothTest, TheBattleDressesThePlayerFromItsWornItems) {
    CombatPlayer* me = scene.Player();
    ASSERT_NE(me->GetComponent<PlayerCustomisator>(), nullptr) << "the template has cloth";
    using test::rooms::K;
    namespace rt = engine::realtime;
    rt::Table info = test::BattleParameters({});
    // Two worn items, a shirt and a hat, each named under K(99). No boots are listed, which the
    // default check below relies on.
    info.Set(K(30), rt::Table{{int32_t{1}, rt::Table{{K(98), int32_t{4}}, {K(99), "ShirtCamo"}}},
                              {int32_t{2}, rt::Table{{K(98), int32_t{1}}, {K(99), "HatPilot"}}}});
    // Init hands over the worn items and InitWear dresses the body from them, so the two calls
    // have to stay in this order.
    me->Init(test::SoldierScene::kMe,
             rt::Table{{K(242), std::string("me")}, {K(241), int32_t{501}}, {K(96), info}},
             nullptr);
    me->InitWear(true, true);
    engine::GameObject* body = me->gameObject();
    EXPECT_TRUE(Shown(body, "Shirts_ShirtCamo"));
    EXPECT_TRUE(Shown(body, "Hats_HatPilot"));
    EXPECT_TRUE(Shown(body, "Boots_foot01")) << "a kind the data lacks wears its default";
    EXPECT_FALSE(Shown(body, "Shirts_torso01"));

    auto frost = std::make_shared<engine::Material>("Frost");
    // The hooks are given only the body object, so this also checks that they reach the cloth on
    // it and that reverting restores the shirt's own material.
    FxHooks::setClothingMaterial(body, frost);
    auto* shirt = test::Part(body, "Shirts_ShirtCamo")->GetComponent<engine::Renderer>();
    EXPECT_EQ(shirt->sharedMaterial(), frost);
    FxHooks::revertClothing(body);
    EXPECT_EQ(shirt->sharedMaterial()->name(), "Shirts_ShirtCamo");

    // The first argument decides whether the cloth is shown; with false the dressed shirt is
    // hidden again.
    me->InitWear(false, true);
    EXPECT_FALSE(Shown(body, "Shirts_ShirtCamo")) << "hidden when not shown";
}

TEST_F(BattleClothTest, AZombieStrikeShowsTheOutfitInThirdPersonAndHidesItAtItsEnd) {
    namespace rt = engine::realtime;
    rt::Table zombie{{uint8_t{77}, int32_t{300}}};
    rt::Table config{{uint8_t{90}, 1.0f},
                     {uint8_t{91}, 1.5f},
                     {uint8_t{68}, rt::Table{{uint8_t{1}, std::move(zombie)}}}};
    Configuration::SetZombieModeConfig(
        std::make_shared<ZombieModeConfig>(rt::Table{{uint8_t{69}, std::move(config)}}));
    engine::GameObject* body = scene.Player()->gameObject();
    // The starting state has to be hidden, or the visible outfit during the strike would say
    // nothing about the strike.
    ASSERT_FALSE(Shown(body, "Shirts_torso01")) << "the local soldier is not shown by itself";
    scene.Look()->MakeSpecialShot();
    auto* strike = scene.Player()->GetComponent<SoldierCameraExtension>();
    // The wait below ends as soon as no strike is running, so a strike that never began has to be
    // caught here.
    ASSERT_TRUE(strike->ZombieStrikeRunning());
    EXPECT_TRUE(Shown(body, "Shirts_torso01"));
    // Frames are run until the strike ends by itself; the outfit must be hidden by that time.
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return !strike->ZombieStrikeRunning(); }, 3,
                                       test::SoldierScene::kFrame));
    EXPECT_FALSE(Shown(body, "Shirts_torso01"));
}

TEST_F(BattleClothTest, InAZombieRoomTheSpecialSetShowsTheZombieOrTheBoss) {
    // The room's mode is set before the model is activated, so the cloth system already starts in
    // a zombie room.
    scene.roster->RoomSettings()->SetGameMode(MapMode::MODE::ZOMBIE);
    engine::GameObject* model = test::BuildClothModel();
    model->SetActive(true);
    scene.runtime.RunFrames(1);
    auto* cloth = model->GetComponent<PlayerCustomisator>();
    // One group per part of a kind; the kindless "Extra_Zombie" comes after
    // others were added and gets none.
    EXPECT_EQ(cloth->SpecialSet()->ControllersCount(), 5u);
    // The boss has its own head and shirt meshes, and the regular head must not show beside them.
    cloth->ShowZombieParts(ZombieType::Boss);
    EXPECT_TRUE(Shown(model, "Heads_Zombieboss"));
    EXPECT_TRUE(Shown(model, "Shirts_Zombieboss"));
    EXPECT_FALSE(Shown(model, "Heads_Zombie"));
    // Changing from boss to regular has to hide the boss head too, or two heads would be visible
    // at once.
    cloth->ShowZombieParts(ZombieType::Regular);
    EXPECT_TRUE(Shown(model, "Heads_Zombie"));
    EXPECT_TRUE(Shown(model, "Boots_Zombie"));
    EXPECT_FALSE(Shown(model, "Heads_Zombieboss"));
    // Unlike HideCloth, this reaches the zombie groups although they are no selection.
    cloth->HideAllCloth();
    EXPECT_FALSE(Shown(model, "Boots_Zombie"));
}

}  // namespace
