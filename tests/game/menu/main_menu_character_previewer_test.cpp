// The menu's soldier: taken from the pool and dressed from the player's own
// view, redressed by the own and the try-on views (once each, the try-on
// view forwarded), applied from another player's view, let go of both views
// when it goes; the menu taunts and the drag rotation.

#include "game/menu/main_menu_character_previewer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_test_driver.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/foundation/pool_wrapper.h"
#include "game/menu/character_preview_template.h"
#include "game/profile/assemblage.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/taunt.h"
#include "game/profile/wear.h"
#include "game/soldier/soldier_services.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/fresh_engine.h"

namespace {

// Builds the menu's soldier preview on a real pool and checks which clothing parts of the model
// are active after each change to a view. A change goes from a PlayerView's dress events through
// the previewer to the soldier, and Shown reads the result from the child objects, which are named
// by kind and wear, as in "Hats_HatPilot". The own view and the taunt slot live in LocalUser, so
// SetUp fills them before the previewer is built. A second fixture starts without any model, to
// follow the retries.
std::shared_ptr<Wear> MakeWear(int32_t id, KXWearType type, const std::string& name) {
    return std::make_shared<Wear>(test::ParseRecord<GameLogic::JSON::JSON_Wear>(
        nlohmann::json{{"w_id", id}, {"wt", static_cast<int>(type)}, {"sn", name}}.dump()));
}

// A missing soldier or a missing part counts as not shown, so callers need no null checks. The
// part's own active flag is read, whatever the state of its parents.
bool Shown(engine::Transform* soldier, std::string_view part) {
    engine::Transform* t = soldier ? soldier->Find(part) : nullptr;
    return t && t->gameObject()->activeSelf();
}

class PreviewerTest : public ::testing::Test {
protected:
    // The order matters: the pool, the character templates and the soldier services come first,
    // then the own view with its shirt and the taunt slot, and the previewer last. It looks for a
    // model and for the own view as soon as it runs, so anything set later would not be part of
    // its first dressing.
    void SetUp() override {
        engine::Screen::SetResolution(1920, 1080, true);
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        SoldierServices::Install();
        own = std::make_shared<LocalPlayerView>(
            GameLogic::JSON::JSON_LocalUserTotalInfo::JSON_View{});
        own->SetWear(KXWearType::Shirts, shirt);
        LocalUser::View() = own;
        LocalUser::TauntSlot() =
            std::make_shared<LocalTauntSlot>(nlohmann::json{{"i0", 0}, {"i1", 0}, {"i2", 0}});
        // Subscribed before the previewer exists, so the first change to true is recorded as well.
        states = MainMenuCharacterPreviewer::OnStateChanged().Subscribe(
            [this](bool on) { stateChanges.push_back(on); });
        ui = engine::GameObject::Create("Menu");
        ui->AddComponent<engine::ui::UIRoot>();
        ui->AddComponent<engine::ui::UIPanel>();
        previewer = GameUI::BuildCharacterPreview(ui);
        // The previewer becomes ready over some frames, so the soldier is read after this wait. A
        // timeout fails SetUp, and the test body is then skipped.
        ASSERT_TRUE(runtime.RunUntil([&] { return previewer->IsInit(); }, 1.0));
        soldier = previewer->Soldier();
    }
    std::shared_ptr<Wear> shirt = MakeWear(34, KXWearType::Shirts, "ShirtCamo");
    std::shared_ptr<Wear> hat = MakeWear(8, KXWearType::Hats, "HatPilot");
    std::shared_ptr<Wear> mask = MakeWear(18, KXWearType::Masks, "MaskNinja");

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    std::shared_ptr<LocalPlayerView> own;
    std::vector<bool> stateChanges;
    // Declared after stateChanges and so destroyed before it: the vector that the handler pushes
    // to is still there when the subscription goes.
    engine::Subscription states;
    engine::GameObject* ui = nullptr;
    MainMenuCharacterPreviewer* previewer = nullptr;
    engine::Transform* soldier = nullptr;
};

TEST_F(PreviewerTest, TakesThePooledModelAndWearsTheOwnView) {
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(MainMenuCharacterPreviewer::Instance(), previewer);
    EXPECT_EQ(soldier->parent(), previewer->transform());
    EXPECT_EQ(soldier->localPosition(), MainMenuCharacterPreviewer::kModelPosition);
    EXPECT_TRUE(Shown(soldier, "Shirts_ShirtCamo"));
    EXPECT_FALSE(Shown(soldier, "Shirts_torso01"));
    EXPECT_TRUE(Shown(soldier, "Pants_legs01")) << "an empty slot shows the default";
    // The pooled model carries the component of a remote player, which has to stay off while the
    // model stands in the menu.
    EXPECT_FALSE(soldier->gameObject()->GetComponent<PlayerRemote>()->enabled());
    // Exactly one change up to here: becoming ready must not be announced twice.
    EXPECT_EQ(stateChanges, std::vector<bool>{true});
}

TEST_F(PreviewerTest, TheOwnViewIsFollowedOnceHoweverOftenItIsBound) {
    int setted = 0;
    auto s = previewer->DefaultViewSettedEvent.Subscribe([&] { ++setted; });
    // The previewer already follows the own view from its start, so binding the same view again
    // must leave the handler count as it is. The event for a set view is still raised once for the
    // repeated call.
    const size_t before = own->OnDressUp.Count();
    previewer->SetPlayerViewDefault(own);
    EXPECT_EQ(own->OnDressUp.Count(), before);
    EXPECT_EQ(setted, 1);
    own->DressUp(hat);
    EXPECT_TRUE(Shown(soldier, "Hats_HatPilot"));
    own->Undress(hat);
    EXPECT_FALSE(Shown(soldier, "Hats_HatPilot"));
    // The shirt from SetUp comes off too, so the default torso takes its place.
    own->UndressAll();
    EXPECT_TRUE(Shown(soldier, "Shirts_torso01"));
}

TEST_F(PreviewerTest, TheTryOnViewRedressesForwardsAndFallsBackToTheOwnView) {
    auto tryOn = std::make_shared<PlayerView>();
    previewer->SetPlayerViewAdditional(tryOn);
    previewer->SetPlayerViewAdditional(tryOn);
    // Binding twice without letting go first would give four handlers here, and each change would
    // then be forwarded twice.
    EXPECT_EQ(tryOn->OnDressUp.Count(), 2u) << "dress-up and its forwarder, once each";
    std::vector<std::string> forwarded;
    auto a = previewer->AdditionalViewDressedUpEvent.Subscribe(
        [&](const auto& n, const auto&) { forwarded.push_back("on " + n->SystemName()); });
    // The event hands over a null wear when the slot was empty, so the handler has to test it
    // before asking for a name.
    auto b = previewer->AdditionalViewUndressedUpEvent.Subscribe(
        [&](const auto& w) { forwarded.push_back(w ? "off " + w->SystemName() : "off none"); });

    tryOn->DressUp(hat);
    EXPECT_TRUE(Shown(soldier, "Hats_HatPilot"));
    // The own view still drives the same soldier.
    own->DressUp(MakeWear(38, KXWearType::Shirts, "ShirtNight"));
    EXPECT_TRUE(Shown(soldier, "Shirts_ShirtNight"));
    // Taking off what the try-on slot does not hold: the slot is empty, so
    // nothing changes on the soldier.
    tryOn->Undress(mask);
    EXPECT_TRUE(Shown(soldier, "Hats_HatPilot"));
    EXPECT_EQ(forwarded, (std::vector<std::string>{"on HatPilot", "off none"}));

    // A set lacking a kind shows the own view's wear of it.
    auto set =
        std::make_shared<Assemblage>(nlohmann::json{{"id", 1}, {"items", R"([{"it":3,"id":18}])"}});
    // The set names its item by id alone. Syncing matches id 18 to the mask passed here, and
    // without it the set would have no wear to put on.
    set->SyncWithShop({mask}, {});
    own->SetWear(KXWearType::Hats, MakeWear(4, KXWearType::Hats, "HatWinter"));
    tryOn->DressUpAssemblage(set);
    // The set holds just the mask. The hat therefore falls back from the tried-on HatPilot to the
    // own view's HatWinter, and the shirt stays the own view's ShirtNight.
    EXPECT_TRUE(Shown(soldier, "Masks_MaskNinja"));
    EXPECT_TRUE(Shown(soldier, "Hats_HatWinter"));
    EXPECT_TRUE(Shown(soldier, "Shirts_ShirtNight"));
    tryOn->UndressupAssemblage(set);
    EXPECT_FALSE(Shown(soldier, "Masks_MaskNinja"));
}

TEST_F(PreviewerTest, ApplyingAViewKeepsOrDefaultsTheEmptyKinds) {
    auto view = std::make_shared<PlayerView>();
    view->SetWear(KXWearType::Hats, hat);
    // The view holds a hat and no shirt, and the flag decides about the empty kinds: false leaves
    // the camo shirt on, true replaces it with the default torso.
    previewer->ApplyView(view.get(), false);
    EXPECT_TRUE(Shown(soldier, "Hats_HatPilot"));
    EXPECT_TRUE(Shown(soldier, "Shirts_ShirtCamo")) << "kept";
    previewer->ApplyView(view.get(), true);
    EXPECT_TRUE(Shown(soldier, "Shirts_torso01"));
}

TEST_F(PreviewerTest, AnotherPlayersViewIsDressedFromTheCatalogueAndNotFollowed) {
    auto other = std::make_shared<PlayerView>();
    // Not in the catalogue: the kind shows its default.
    other->SetWear(KXWearType::Hats, hat);
    previewer->SetPlayerViewOther(other);
    EXPECT_FALSE(Shown(soldier, "Hats_HatPilot"));
    EXPECT_TRUE(Shown(soldier, "Shirts_torso01"));
    // No handler was added, so later changes to the other player's view do not reach the soldier.
    EXPECT_EQ(other->OnDressUp.Count(), 0u);
}

TEST_F(PreviewerTest, GoingAwayLetsGoOfBothViews) {
    auto tryOn = std::make_shared<PlayerView>();
    previewer->SetPlayerViewAdditional(tryOn);
    // The own view may have handlers besides the previewer's, so its count is only expected to
    // drop. The try-on view was made in this test and has to reach zero.
    const size_t ownHandlers = own->OnDressUp.Count();
    ASSERT_GT(ownHandlers, 0u);
    engine::DestroyImmediate(previewer->gameObject());
    EXPECT_EQ(MainMenuCharacterPreviewer::Instance(), nullptr);
    EXPECT_EQ(tryOn->OnDressUp.Count(), 0u);
    EXPECT_EQ(tryOn->OnUndress.Count(), 0u);
    EXPECT_LT(own->OnDressUp.Count(), ownHandlers);
    // Destroying the previewer announces false, which tells listeners that the soldier is gone.
    EXPECT_EQ(stateChanges, (std::vector<bool>{true, false}));
    own->DressUp(hat);  // reaches nothing that is gone
}

TEST_F(PreviewerTest, HidingTheSoldierDisablesTheRotator) {
    // Fetched while the soldier is still shown, and used to follow the drag area through hiding
    // and showing.
    engine::GameObject* area = previewer->_rotatorObj->gameObject();
    EXPECT_TRUE(area->activeSelf());
    previewer->SetCharacterState(false);
    EXPECT_FALSE(previewer->SoldierParentState());
    EXPECT_FALSE(area->activeSelf());
    previewer->SetCharacterState(true);
    EXPECT_TRUE(area->activeSelf());
    previewer->SetCharacterSize(true);
    EXPECT_EQ(previewer->transform()->localScale(), previewer->haveTabsScale);
}

TEST_F(PreviewerTest, DraggingTheAreaTurnsTheSoldier) {
    engine::ui::UITestDriver driver(&runtime);
    const float before = soldier->localEulerAngles().y;
    driver.Drag(previewer->_rotatorObj->gameObject(), {100, 0});
    // Euler angles can wrap, so a turn of -50 may read as a difference of 310. The loops bring it
    // back into -180 to 180: 310 - 360 = -50.
    float turned = soldier->localEulerAngles().y - before;
    while (turned > 180)
        turned -= 360;
    while (turned < -180)
        turned += 360;
    // A drag of 100 to the right turns the soldier by -50 degrees, half a degree per unit and in
    // the opposite sense.
    EXPECT_NEAR(turned, -50, 0.01);
}

// Kept apart from PreviewerTest, whose SetUp registers the character templates and waits for a
// ready soldier. Here the pool has to start with no model to give.
class PreviewerRetryTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(PreviewerRetryTest, RetriesUntilThePoolHasAModelAndKeepsAModelWithoutCloth) {
    PoolWrapper::Instance()->Init();
    LocalUser::View() =
        std::make_shared<LocalPlayerView>(GameLogic::JSON::JSON_LocalUserTotalInfo::JSON_View{});
    std::vector<bool> states;
    auto s = MainMenuCharacterPreviewer::OnStateChanged().Subscribe(
        [&](bool on) { states.push_back(on); });
    auto* previewer =
        engine::GameObject::Create("Stage")->AddComponent<MainMenuCharacterPreviewer>();
    runtime.RunFrames(2);
    // With no model the previewer logs the pool's error and stays without a soldier, and no state
    // change is announced.
    EXPECT_EQ(previewer->Soldier(), nullptr);
    EXPECT_TRUE(log.Contains("KXM-1085 ERROR. CharacterManager.GetPlayerEnemy. PoolLog: "));
    EXPECT_TRUE(states.empty());

    // A model comes, but without a cloth system: it is kept, and the failure told once.
    int built = 0;
    // Registered while the previewer is already retrying, so a later attempt finds it. The counter
    // shows how many models those attempts build.
    engine::Resources::RegisterPrefab("Characters/Enemy_Fighter_locomotion", [&] {
        ++built;
        return engine::GameObject::Create("Enemy_Fighter_locomotion");
    });
    ASSERT_TRUE(runtime.RunUntil([&] { return previewer->Soldier() != nullptr; }, 1.0));
    engine::Transform* kept = previewer->Soldier();
    // More frames give a wrong retry the chance to show itself, either by swapping the soldier or
    // by building a second model.
    runtime.RunFrames(5);
    EXPECT_EQ(previewer->Soldier(), kept);
    EXPECT_EQ(built, 1);
    // Having a soldier and being ready are separate: this model is kept and announced, yet IsInit
    // stays false because it cannot be dressed.
    EXPECT_FALSE(previewer->IsInit());
    EXPECT_EQ(states, std::vector<bool>{true});
    size_t told = 0;
    // Each matching line adds one, so a message repeated on every frame would push the count above
    // 1.
    for (const auto& line : log.Lines())
        told += line.text.starts_with("[CharacterCameraManager] Init is not init ");
    EXPECT_EQ(told, 1u);
}

TEST(MenuTauntDuration, ByTauntId) {
    // Durations do not grow with the id: 8 lasts 8.0 seconds, while its neighbours 7 and 9 last
    // 3.5.
    const std::pair<int32_t, float> table[] = {{0, 1.5f},  {1, 1.5f}, {2, 2.8f}, {5, 2.8f},
                                               {6, 5.6f},  {7, 3.5f}, {8, 8.0f}, {9, 3.5f},
                                               {10, 5.6f}, {21, 5.6f}};
    for (const auto& [id, seconds] : table)
        EXPECT_FLOAT_EQ(MainMenuCharacterTaunt::Duration(id), seconds) << id;
}

TEST_F(PreviewerTest, ANewTauntCutsThePlayingOneShortAndEachFinishesAfterItsDuration) {
    MainMenuCharacterTaunt* taunts = previewer->TauntCtrl();
    ASSERT_NE(taunts, nullptr);
    // Taunts are played through the local user's slot, not on the controller, so the way from the
    // slot to the previewer is covered too.
    auto play = [&](int32_t id) {
        auto taunt = std::make_shared<Taunt>(test::ParseRecord<GameLogic::JSON::JSON_Taunt>(
            nlohmann::json{{"t_id", id}, {"sn", "Taunt" + std::to_string(id)}}.dump()));
        LocalUser::TauntSlot()->Play(taunt);
    };
    play(3);
    EXPECT_TRUE(taunts->IsTauntPlay());
    EXPECT_TRUE(Shown(soldier, "Others_Taunt3"));
    // No frame runs between the two plays, so this time is the start of both taunts.
    const double started = engine::Time::time();
    play(8);
    EXPECT_FALSE(Shown(soldier, "Others_Taunt3"));
    EXPECT_TRUE(Shown(soldier, "Others_Taunt8"));
    EXPECT_EQ(taunts->prevTauntID(), 8);
    // The limit of 10 seconds lies above taunt 8's 8.0, so a taunt that never ends fails here and
    // does not hang the test.
    ASSERT_TRUE(runtime.RunUntil([&] { return !taunts->IsTauntPlay(); }, 10.0));
    EXPECT_GE(engine::Time::time() - started, 8.0);
    // If the finish of taunt 3 still counted, playing would stop before 8 seconds. The tenth of a
    // second above 8.0 leaves room for the frame in which the end is noticed.
    EXPECT_LT(engine::Time::time() - started, 8.1) << "taunt 3's finish did not end it";
    EXPECT_FALSE(Shown(soldier, "Others_Taunt8"));
}

}  // namespace
