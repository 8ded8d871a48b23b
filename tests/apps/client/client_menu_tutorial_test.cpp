// The menu tutorial in the running client against the local backend: a new
// player's first start hands over to it on the menu, and the player plays
// its ten steps only by pressing the copies it lays above its dim; a copy
// runs the real button's clicks, then its clean-up, then the step's
// handler; the highlight frame and the arrow are placed from the widgets'
// world corners and follow them; steps skip when the player's state does
// not fit; a refused purchase or a failing step ends the tutorial and
// leaves the menu usable; a second start does not run it again.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/web_api/contracts.h"
#include "backend/web_api/web_api.h"
#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/menu/settings_other_tab.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_slot.h"
#include "game/profile/wear.h"
#include "game/shop/shop_manager.h"
#include "game/tutorial/menu_tutorial_controller.h"
#include "game/tutorial/menu_tutorial_services.h"
#include "game/tutorial/menu_tutorial_steps.h"
#include "game/tutorial/menu_tutorial_template.h"
#include "game/tutorial/menu_tutorial_view.h"
#include "game/ui/popup_info.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/menu_window_steps.h"

namespace {

using MenuTutorial::MenuTutorialController;
using MenuTutorial::MenuTutorialView;

constexpr int32_t kDroppedWeapon = 31;  // the tutorial chest's machine gun
constexpr int32_t kDroppedGrenade = 1;
constexpr int32_t kArmor = MenuTutorialController::ARMOR_TO_BUY_ID;

engine::GameObject* Below(engine::Transform* t, std::string_view name) {
    for (size_t i = 0; i < t->childCount(); ++i) {
        engine::Transform* c = t->GetChild(i);
        if (c->gameObject()->name() == name && c->gameObject()->activeInHierarchy())
            return c->gameObject();
        if (engine::GameObject* found = Below(c, name))
            return found;
    }
    return nullptr;
}

class ClientMenuTutorialTest : public test::MenuWindowTest {
protected:
    backend::WebApi& Api() { return server.local.Api(); }
    static uint32_t Me() { return LocalUser::UserID(); }
    static MenuTutorialController* Tutorial() { return MenuTutorialController::Instance(); }
    static MenuTutorialView* View() { return Tutorial() ? Tutorial()->View() : nullptr; }
    static GameUI::WindowsManager* Windows() { return GameUI::WindowsManager::Instance(); }
    static bool HomeShown() {
        return Windows() && Windows()->ActiveWindow() &&
               Windows()->ActiveWindow()->Type() == GameUI::WindowType::Home;
    }
    static bool OnHome() {
        return Windows() && Windows()->ActiveWindow() &&
               Windows()->ActiveWindow()->Type() == GameUI::WindowType::Home &&
               !Windows()->IsBlocked();
    }

    // A new account's first contract is the tutorial's, as for a new player.
    void OpenTutorialContract() {
        backend::ContractSettings contracts = Api().Contract().Settings();
        contracts.tutorialOpen = true;
        Api().Contract().SetSettings(contracts);
    }

    // From the first scene to the running menu tutorial. Where the battle
    // tutorial's scene is built, it is left the way its end leaves it: the
    // menu loads and the hand-over starts the menu tutorial.
    bool ToMenuTutorial() {
        OpenTutorialContract();
        engine::Scenes::Load("FirstLoadingPerfomance");
        bool leftBattleTutorial = false;
        return web.Drive(
            [&] {
                if (engine::GameObject* terms = engine::GameObject::Find("UI Root/TermsPopup");
                    terms && terms->activeInHierarchy())
                    player.Tap("UI Root/TermsPopup/AgreeBtn");
                const std::string scene = engine::Scenes::ActiveSceneName();
                if (scene == "Training_camp" && !leftBattleTutorial) {
                    leftBattleTutorial = true;
                    CustomSceneManager::Instance()->LoadScene(
                        "Menu",
                        [](const engine::Scene&) { MenuTutorial::StartAfterBattleTutorial(); },
                        false);
                }
                return scene == "Menu" && Tutorial() && Tutorial()->IsRunning() &&
                       Tutorial()->CurrentStep() == 0 && !Copies().empty() && HomeShown();
            },
            std::chrono::seconds(60));
    }

    static std::vector<engine::ui::UIButton*> Copies() {
        return View() ? View()->ButtonCopies() : std::vector<engine::ui::UIButton*>();
    }
    static engine::GameObject* Copy(const std::string& of) {
        for (engine::ui::UIButton* copy : Copies())
            if (copy->gameObject()->name() == of + "(Clone)")
                return copy->gameObject();
        return nullptr;
    }
    // The player presses the copy of that button once it lies above the dim.
    bool Press(const std::string& of) {
        return Drive([&] {
            engine::GameObject* copy = Copy(of);
            return copy && player.Tap(copy) == copy;
        });
    }
    bool AtStep(int32_t step) {
        return Drive([&] { return Tutorial() && Tutorial()->CurrentStep() == step; });
    }
    // The chest's slot: unlocked first when it is locked, then opened; the
    // opening popup's drops are taken.
    bool OpenTheChest() {
        bool opened = Drive([&] {
            for (const char* button : {"BtnUnlock", "BtnOpen"})
                if (engine::GameObject* copy = Copy(button); copy && player.Tap(copy) == copy)
                    return std::string(button) == "BtnOpen";
            return false;
        });
        if (!opened)
            return false;
        return Drive([&] {
            GameUI::PopupInfo* popup = GameUI::PopupManager::Instance()->GetPopupIfItContained(
                PopupType::ChestOpeningPopup);
            if (!popup)
                return Tutorial()->CurrentStep() > 2;
            if (engine::GameObject* take = Below(popup->transform(), "BtnTake"))
                player.Tap(take);
            return false;
        });
    }
    // Plays steps 0 to 7, leaving step 8 to the test.
    void PlayToTheArmour() {
        ASSERT_TRUE(Press("BtnContracts")) << Errors();
        ASSERT_TRUE(AtStep(1)) << Errors();
        ASSERT_TRUE(Press("BtnGet")) << Errors();
        ASSERT_TRUE(AtStep(2)) << Errors();
        ASSERT_TRUE(OpenTheChest()) << Errors();
        ASSERT_TRUE(AtStep(3)) << Errors();
        ASSERT_TRUE(Press("BtnWeapons")) << Errors();
        ASSERT_TRUE(AtStep(4)) << Errors();
        ASSERT_TRUE(Press("BtnEquip")) << Errors();
        ASSERT_TRUE(AtStep(7)) << Errors();
        ASSERT_TRUE(Press("BtnEquipment")) << Errors();
        ASSERT_TRUE(AtStep(8)) << Errors();
    }
    engine::GameObject* Real(const char* path) { return player.Find(path); }
    template <class T>
    T* Real(const char* path) {
        engine::GameObject* go = Real(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // The overlay of an idle menu, shown with no step running.
    MenuTutorialView* ShownIdleView() {
        MenuTutorialController* ctrl = Tutorial();
        if (!ctrl)
            return nullptr;
        ctrl->Init();
        ctrl->View()->SetViewState(true);
        return ctrl->View();
    }
};

// [SECTION] The whole tutorial

TEST_F(ClientMenuTutorialTest, ANewPlayerPlaysTheTenStepsByPressingTheCopiesAboveTheDim) {
    ASSERT_TRUE(ToMenuTutorial()) << Errors();
    // The dim takes every touch but the copy's: the real buttons stay under it.
    engine::GameObject* weaponsBtn = Real("Menu/Home/BtnWeapons");
    ASSERT_NE(weaponsBtn, nullptr);
    engine::GameObject* reached = player.Tap(weaponsBtn);
    ASSERT_NE(reached, nullptr);
    EXPECT_EQ(reached->name(), "Dim");
    EXPECT_TRUE(HomeShown());
    EXPECT_EQ(player.Text(View()->MsgPanel()->gameObject()),
              engine::Localization::GetText("TutorialLoc/OpenContractsWindow"));
    EXPECT_TRUE(View()->_highlightingBGSprite->gameObject()->activeInHierarchy());

    // 0 and 1: the contracts window, the tutorial contract's reward.
    ASSERT_TRUE(Press("BtnContracts")) << Errors();
    ASSERT_TRUE(AtStep(1)) << Errors();
    EXPECT_EQ(Windows()->ActiveWindow()->Type(), GameUI::WindowType::Contracts);
    ASSERT_TRUE(Press("BtnGet")) << Errors();
    ASSERT_TRUE(AtStep(2)) << Errors();
    for (int32_t id : Api().Contract().Today(Me()).ids)
        EXPECT_NE(id, MenuTutorialController::TUTOR_QUEST_ID);
    // 2: the tutorial chest, opened from its slot on the home window.
    EXPECT_TRUE(HomeShown());
    ASSERT_TRUE(OpenTheChest()) << Errors();
    // 3: the grenade it dropped is in the grenade slot before anything is pressed.
    ASSERT_TRUE(AtStep(3)) << Errors();
    EXPECT_EQ(LocalUser::GrenadeSlot()->GrenadeID(1) == kDroppedGrenade ||
                  LocalUser::GrenadeSlot()->GrenadeID(2) == kDroppedGrenade ||
                  LocalUser::GrenadeSlot()->GrenadeID(3) == kDroppedGrenade,
              true);
    ASSERT_TRUE(Press("BtnWeapons")) << Errors();
    // 4: the dropped machine gun, selected in the weapons window, equipped.
    ASSERT_TRUE(AtStep(4)) << Errors();
    ASSERT_TRUE(Press("BtnEquip")) << Errors();
    const auto gun =
        ShopManager::Instance()->GetItemByID(ShopManager::Instance()->Weapons(), kDroppedWeapon);
    ASSERT_NE(gun, nullptr);
    ASSERT_TRUE(Drive([&] { return gun->IsUsedByLocalUser() && Reported(2); })) << Errors();
    // 5 and 6 skip: the menu has no upgrade window; 7: the wears window's Others tab.
    ASSERT_TRUE(AtStep(7)) << Errors();
    EXPECT_TRUE(HomeShown());
    ASSERT_TRUE(Press("BtnEquipment")) << Errors();
    ASSERT_TRUE(AtStep(8)) << Errors();
    // 8: the armour, bought through the copy and put on.
    ASSERT_TRUE(Press("BtnBuy")) << Errors();
    ASSERT_TRUE(AtStep(9)) << Errors();
    EXPECT_TRUE(Api().State().FindOwnedItem(Me(), "wr", kArmor).has_value());
    std::shared_ptr<Wear> armor;
    for (const auto& wear : ShopManager::Instance()->WearOthers())
        if (wear->ItemID() == kArmor)
            armor = wear;
    ASSERT_NE(armor, nullptr);
    ASSERT_TRUE(Drive([&] { return armor->IsUsedByLocalUser(); })) << Errors();
    // 9: the quick battle, through the real battle button's own click.
    EXPECT_TRUE(HomeShown());
    EXPECT_EQ(player.Text(View()->MsgPanel()->gameObject()),
              engine::Localization::GetText("TutorialLoc/PressBattleButton"));
    ASSERT_TRUE(Press("BtnBattle")) << Errors();
    // The tutorial ends with that press; the battle goes on from it.
    std::vector<std::string> finished;
    std::string failure;
    ASSERT_TRUE(Drive([&] {
        MenuTutorialController* t = Tutorial();
        if (!t || t->IsRunning())
            return false;
        finished = t->FinishedSteps();
        failure = t->Failure();
        return true;
    })) << Errors()
        << engine::Scenes::ActiveSceneName() << " "
        << (Tutorial() ? Tutorial()->CurrentStep() : -2);
    EXPECT_TRUE(failure.empty()) << failure;
    const std::vector<std::string> steps = {
        "OpenContractsWindowStep", "TakeTutorialContractRewardStep", "OpenTutorChestStep",
        "OpenWeaponsWindowStep",   "EquipDroppedMachineGunStep",     "OpenUpgradeWindowStep",
        "UpgradeMachineGunStep",   "OpenEquipmentWindowStep",        "BuyAndEquipArmorStep",
        "PressBattleButtonStep"};
    EXPECT_EQ(finished, steps);
    ASSERT_TRUE(Drive([&] { return View() == nullptr; })) << "the overlay stays";
    ASSERT_TRUE(Drive([] { return engine::Scenes::ActiveSceneName() == "LoadingBattle"; }))
        << Errors();
}

TEST_F(ClientMenuTutorialTest, ASecondStartGoesToTheHomeScreenWithoutTheTutorial) {
    ASSERT_TRUE(ToMenuTutorial()) << Errors();
    // The hand-over counted the tutorial contract: the next start is a normal one.
    NextStart();
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    EXPECT_TRUE(OnHome());
    ASSERT_NE(Tutorial(), nullptr);
    EXPECT_FALSE(Tutorial()->IsRunning());
    EXPECT_EQ(View(), nullptr);
    engine::GameObject* contracts = Real("Menu/Home/BtnContracts");
    EXPECT_EQ(player.Tap(contracts), contracts);
}

// [SECTION] Failures end the tutorial on a usable menu

TEST_F(ClientMenuTutorialTest, ARefusedArmourPurchaseEndsTheTutorialAndLiftsTheDim) {
    ASSERT_TRUE(ToMenuTutorial()) << Errors();
    PlayToTheArmour();
    Api().Faults().Add("buy", "bwear", backend::WebFault::Body(R"({"result":false})"));
    ASSERT_TRUE(Press("BtnBuy")) << Errors();
    ASSERT_TRUE(Drive([&] { return !Tutorial()->IsRunning() && View() == nullptr; })) << Errors();
    // The refusal's message is answered as any: the home screen is back.
    ASSERT_TRUE(Drive([&] {
        for (GameUI::PopupInfo* popup : GameUI::PopupManager::Instance()->Popups())
            if (engine::GameObject* ok = Below(popup->transform(), "BtnOk"))
                player.Tap(ok);
        return OnHome();
    })) << Errors();
    EXPECT_FALSE(Tutorial()->Failure().empty());
    EXPECT_EQ(Tutorial()->FinishedSteps().size(), 8u);
    EXPECT_FALSE(Api().State().FindOwnedItem(Me(), "wr", kArmor).has_value());
    // The real buttons take touches again.
    engine::GameObject* battle = Real("Menu/Home/BtnBattle");
    EXPECT_EQ(player.Tap(battle), battle);
}

TEST_F(ClientMenuTutorialTest, AStepThatCannotStartEndsTheTutorialAtThatStep) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    MenuTutorialController* ctrl = Tutorial();
    ASSERT_NE(ctrl, nullptr);
    // The menu object of the first step is missing from the scene's table.
    auto& table = ctrl->_referencesCollector->_tutorialObjects;
    std::erase_if(table, [](const auto& item) {
        return item.Type == MenuTutorial::TutorGOType::OpenContractsWinBtn;
    });
    ctrl->Init();
    bool done = false;
    ctrl->StartTutor([&] { done = true; });
    ASSERT_TRUE(Drive([&] { return done; })) << Errors();
    EXPECT_FALSE(ctrl->IsRunning());
    EXPECT_TRUE(ctrl->FinishedSteps().empty());
    EXPECT_NE(ctrl->Failure().find("OpenContractsWinBtn"), std::string::npos) << ctrl->Failure();
    ASSERT_TRUE(Drive([&] { return View() == nullptr; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Cant find."));
    engine::GameObject* contracts = Real("Menu/Home/BtnContracts");
    EXPECT_EQ(player.Tap(contracts), contracts);
}

// [SECTION] Copies

TEST_F(ClientMenuTutorialTest, ACopyRunsTheRealClicksThenItsCleanUpThenTheHandlerOnce) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    struct Case {
        bool clearAllOtherHandlers;
        bool realClickRuns;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.clearAllOtherHandlers ? "clearing" : "keeping");
        MenuTutorialView* view = ShownIdleView();
        ASSERT_NE(view, nullptr);
        auto* real = Real<engine::ui::UIButton>("Menu/Home/BtnContracts");
        ASSERT_NE(real, nullptr);
        const size_t realClicks = real->onClick.size();
        int32_t handled = 0;
        bool realRanFirst = false;
        bool cleanedFirst = false;
        std::vector<engine::GameObject*> rows;
        engine::ui::UIButton* copy = Tutorial()->CloneAndPrepareButton(
            real,
            [&](engine::ui::UIButton* pressed) {
                ++handled;
                realRanFirst = Windows()->IsBlocked();
                cleanedFirst = pressed && pressed->onClick.empty();
            },
            c.clearAllOtherHandlers, rows, {Real("Menu/Home/BtnInfo")});
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(copy->gameObject()->activeInHierarchy());
        const glm::vec3 at = copy->transform()->position() - real->transform()->position();
        EXPECT_LT(std::abs(at.x) + std::abs(at.y) + std::abs(at.z), 1e-3f);
        EXPECT_EQ(copy->gameObject()->layer(), MenuTutorial::kMenuTutorialLayer);
        ASSERT_EQ(player.Tap(copy->gameObject()), copy->gameObject());
        // A second touch before the copy goes runs nothing more.
        player.Tap(copy->gameObject());
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(realRanFirst, c.realClickRuns);
        EXPECT_TRUE(cleanedFirst);
        // The real button is untouched and the copies are gone.
        EXPECT_EQ(real->onClick.size(), realClicks);
        ASSERT_TRUE(Drive([&] { return view->ButtonCopies().empty(); }));
        if (c.realClickRuns) {
            ASSERT_TRUE(Drive([&] {
                return Windows()->ActiveWindow()->Type() == GameUI::WindowType::Contracts &&
                       !Windows()->IsBlocked();
            })) << Errors();
            engine::DestroyImmediate(view->gameObject());
            Back();
        } else {
            EXPECT_TRUE(OnHome());
            engine::DestroyImmediate(view->gameObject());
        }
    }
}

// [SECTION] Guides

TEST_F(ClientMenuTutorialTest, TheArrowAndTheFrameArePlacedFromTheWidgetsWorldCorners) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    MenuTutorialView* view = ShownIdleView();
    ASSERT_NE(view, nullptr);
    auto* widget = Real<engine::ui::UIWidget>("Menu/Home/BtnContracts");
    ASSERT_NE(widget, nullptr);
    MenuTutorial::TutorialArrow* arrow = view->ArrowCtrl();
    struct Edge {
        int32_t corner1, corner2;
        glm::vec2 normal;
        float degrees;
    };
    const Edge edges[] = {{2, 3, {1, 0}, 90.0f},
                          {1, 2, {0, 1}, 180.0f},
                          {0, 3, {0, -1}, 0.0f},
                          {1, 0, {-1, 0}, -90.0f}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.degrees);
        arrow->SetArrowState(true);
        arrow->SetPoint(widget, e.corner1, e.corner2, e.normal);
        const auto corners = widget->worldCorners();
        const glm::vec3 centre = (corners[e.corner1] + corners[e.corner2]) * 0.5f;
        EXPECT_NEAR(MenuTutorial::TutorialArrow::AngleOf(e.normal), e.degrees, 1e-3f);
        EXPECT_EQ(arrow->_line->Center, centre);
        EXPECT_EQ(arrow->_tween->to, centre);
        EXPECT_EQ(arrow->_tween->from, centre + glm::vec3(e.normal * arrow->_wayLength, 0.0f));
        EXPECT_TRUE(arrow->_sprite->gameObject()->activeSelf());
    }
    // The frame: 1.5 times as wide and 2.5 times as high, truncated.
    struct Size {
        int32_t width, height, frameWidth, frameHeight;
    };
    for (const Size& s : {Size{100, 40, 150, 100}, Size{101, 41, 151, 102}}) {
        widget->SetDimensions(s.width, s.height);
        view->SetHighlight(widget);
        EXPECT_EQ(view->_highlightingBGSprite->width(), s.frameWidth);
        EXPECT_EQ(view->_highlightingBGSprite->height(), s.frameHeight);
    }
    // Both follow a widget that moves, on the next frame.
    engine::Transform* button = widget->transform();
    button->SetLocalPosition(button->localPosition() + glm::vec3(50.0f, -30.0f, 0.0f));
    player.Step();
    const auto moved = widget->worldCorners();
    EXPECT_EQ(arrow->_tween->to, (moved[1] + moved[0]) * 0.5f);
    EXPECT_EQ(view->_highlightingBGSprite->transform()->position(), (moved[0] + moved[2]) * 0.5f);
    // Once its widget is gone the arrow keeps its place until it is hidden.
    const glm::vec3 last = arrow->_line->Center;
    engine::DestroyImmediate(widget);
    player.Step();
    EXPECT_EQ(arrow->_line->Center, last);
    arrow->Dispose();
    EXPECT_FALSE(arrow->_sprite->gameObject()->activeSelf());
    EXPECT_FALSE(arrow->_line.has_value());
    view->SetHighlight(nullptr);
    EXPECT_FALSE(view->_highlightingBGSprite->gameObject()->activeSelf());
}

// [SECTION] Skip rules

TEST_F(ClientMenuTutorialTest, StepsWhoseStateDoesNotFitSkipAtOnceWithoutACopy) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    ASSERT_NE(ShownIdleView(), nullptr);
    auto& steps = Tutorial()->_steps;
    ASSERT_EQ(steps.size(), 10u);
    const auto gun =
        ShopManager::Instance()->GetItemByID(ShopManager::Instance()->Weapons(), kDroppedWeapon);
    struct Case {
        size_t step;
        std::any data;
        const char* why;
    };
    const Case cases[] = {
        {1, std::any(), "no contracts window: it goes on to the chests"},
        {3, std::any(), "no chest was opened: nothing dropped"},
        {4, std::any(), "no dropped weapon"},
        {4, MenuTutorial::DroppedWeapon{-1, {}}, "a drop without a weapon"},
        {5, std::any(), "no weapon to upgrade"},
        {5, gun, "no upgrade window in the menu"},
        {6, gun, "no upgrade window in the menu"},
        {8, std::any(), "no wears window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int32_t reports = 0;
        std::any handedOn = 42;
        steps[c.step]->Execute(c.data, [&](std::any data) {
            ++reports;
            handedOn = std::move(data);
        });
        EXPECT_EQ(reports, 1);
        EXPECT_TRUE(Copies().empty());
        EXPECT_FALSE(View()->ArrowCtrl()->_line.has_value());
        if (c.step == 1) {
            const auto* tab = std::any_cast<MenuTutorial::WindowWithTab>(&handedOn);
            ASSERT_NE(tab, nullptr);
            EXPECT_EQ(tab->Window.Get(), nullptr);
        } else {
            EXPECT_FALSE(handedOn.has_value());
        }
        EXPECT_TRUE(OnHome());
    }
}

}  // namespace

namespace {

TEST_F(ClientMenuTutorialTest, AReplayFromTheSettingsTurnsTheHandOverOffForTheProcess) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    ASSERT_TRUE(MenuTutorial::HandOverOn());
    GameUI::SettingsOtherTab::OnTutorialReplay();
    EXPECT_FALSE(MenuTutorial::StartAfterBattleTutorial());
    EXPECT_FALSE(Tutorial()->IsRunning());
    EXPECT_EQ(View(), nullptr);
    // The battle tutorial's early leave, once the menu has loaded, asks the same.
    ASSERT_TRUE(GameUI::GameMenuWindow::TutorialLeftSlot());
    GameUI::GameMenuWindow::TutorialLeftSlot()();
    EXPECT_FALSE(Tutorial()->IsRunning());
}

}  // namespace
