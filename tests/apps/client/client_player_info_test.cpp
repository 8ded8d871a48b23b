// The player info window of the running client against the local backend:
// the signed-in player from the home's profile button, another player the
// backend holds (his figures, his weapon slots and worn items from his
// account), the ratio bars, a load that fails for good, and a record read
// once per run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "game/progression/player_info_window.h"
#include "game/progression/statistic_manager.h"
#include "game/shop/shop_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

using GameUI::PlayerInfoWindow;
using Json = nlohmann::json;

// Brings the client to its idle menu, opens the player info window and reads its labels, bars,
// tabs and grids directly. Tests about another player first register an account and write its
// totals through the backend's own API, then open the window by id and step the client until
// Settled holds. Figures, equipment and faults have to be in place before the window opens, since
// a record once loaded is served again from StatisticManager. For the same reason each test, and
// each case of the ratio test, takes a new account.
class ClientPlayerInfoTest : public test::ClientSetUpTest {
protected:
    backend::WebApi& Api() { return server.local.Api(); }

    // Null while there is no windows manager or while the active window is of another type, so
    // callers wait for Settled or test the pointer before they use it.
    static PlayerInfoWindow* Window() {
        auto* wm = GameUI::WindowsManager::Instance();
        return wm ? dynamic_cast<PlayerInfoWindow*>(wm->ActiveWindow()) : nullptr;
    }
    static bool Waiting() {
        auto* popups = GameUI::PopupManager::Instance();
        // A popup the manager holds may still be hidden, so being contained is not enough: it
        // counts as waiting when it is active in the hierarchy too.
        GameUI::PopupInfo* popup =
            popups ? popups->GetPopupIfItContained(PopupType::WaitingPopup) : nullptr;
        return popup && popup->gameObject()->activeInHierarchy();
    }
    // The window shown for the player, filled, its waiting popup gone.
    static bool Settled(int32_t userId) {
        // The order of the checks matters: a window that is not null proves the manager exists,
        // which lets the next call use Instance() without a test of its own. The id check keeps a
        // window still showing the previous player from passing.
        PlayerInfoWindow* window = Window();
        return window && !GameUI::WindowsManager::Instance()->IsBlocked() &&
               window->ShownUserID() == userId && window->IsFilled() && !Waiting();
    }
    static std::string Text(const engine::Ref<engine::ui::UILabel>& label) {
        return label ? label->text() : std::string();
    }
    // Another account of the backend, with the given totals ("ud").
    int32_t OtherPlayer(const Json& totals) {
        // Each call registers a new account, so its id has no record in the client's cache yet.
        // The backend's id is unsigned and the client's signed, hence the cast on return.
        const auto issued = Api().Account().Register({});
        Api().Statistics().PutRecord(issued.account.userId, {{"ud", totals}});
        return static_cast<int32_t>(issued.account.userId);
    }
    template <class T>
    static std::vector<int32_t> ShownIds(engine::ui::UIGrid* grid) {
        // Collects ids in child order, so comparing the result with a vector checks the order of
        // the cells as well as their content. Children without the component and cells switched
        // off are left out.
        std::vector<int32_t> ids;
        for (size_t i = 0; i < grid->transform()->childCount(); ++i)
            if (auto* cell = grid->transform()->GetChild(i)->gameObject()->GetComponent<T>();
                cell && cell->gameObject()->activeSelf())
                ids.push_back(cell->ItemID);
        return ids;
    }
};

TEST_F(ClientPlayerInfoTest, TheProfileButtonShowsTheSignedInPlayerWithHisOwnButtons) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    ASSERT_NE(player.Tap(Named("BtnInfo")), nullptr);
    ASSERT_TRUE(Drive([] { return Settled(LocalUser::UserID()); })) << Errors();
    PlayerInfoWindow* window = Window();
    auto* profile = window->_profileTab.Get();
    EXPECT_TRUE(Active(profile->_figures.Get()->transform()));
    EXPECT_FALSE(profile->_placeholder->activeInHierarchy());
    EXPECT_EQ(Text(profile->_idLabel), std::to_string(LocalUser::UserID()));
    EXPECT_EQ(Text(profile->_nameLabel), LocalUser::Name().value_or(""));
    // The two tab buttons exclude each other: achievements for the signed-in player, equipment for
    // another one. The next test expects the reverse.
    EXPECT_FALSE(window->_equipmentTabBtn->activeSelf());
    EXPECT_TRUE(window->_achievementsTabBtn->activeSelf());
    // The record has no battle or kill-chain count: those labels stay away.
    EXPECT_FALSE(profile->_playedBattlesCountLabel->gameObject()->activeInHierarchy());
    EXPECT_FALSE(profile->_chainKillsCountLabel->gameObject()->activeInHierarchy());
    Back();
}

TEST_F(ClientPlayerInfoTest, AnotherPlayerShowsHisFiguresEquipmentAndNoOwnButtons) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    const int32_t other = OtherPlayer({{"w", 3},
                                       {"l", 2},
                                       {"k", 126},
                                       {"d", 100},
                                       {"s", 4},
                                       {"hs", 9},
                                       {"ns", 1},
                                       {"ka", 5},
                                       {"do", 2}});
    // His slots: weapons in the first two, a shirt and an "other" worn, no mask.
    std::shared_ptr<Weapon> first, second;
    // Takes the first weapon the shop lists for slot 1 and the first for slot 2; later matches do
    // not replace them.
    for (const auto& w : ShopManager::Instance()->Weapons()) {
        if (!first && w->WeaponSlot() == 1)
            first = w;
        if (!second && w->WeaponSlot() == 2)
            second = w;
    }
    ASSERT_TRUE(first && second);
    const auto& shirts = ShopManager::Instance()->WearShirts();
    const auto& others = ShopManager::Instance()->WearOthers();
    ASSERT_FALSE(shirts.empty() || others.empty());
    // Keys are slots and values item ids. A slot holding 0 is empty and must give no cell, so
    // three entries here lead to two ids in the weapons grid below, and the same goes for the worn
    // items.
    Api().State().SetEquipment(static_cast<uint32_t>(other), "weap",
                               {{1, first->ItemID()}, {2, second->ItemID()}, {3, 0}});
    Api().State().SetEquipment(static_cast<uint32_t>(other), "view",
                               {{4, shirts[0]->ItemID()}, {8, others[0]->ItemID()}, {2, 0}});

    ASSERT_TRUE(GameUI::OpenPlayerInfo(other));
    ASSERT_TRUE(Drive([&] { return Settled(other); })) << Errors();
    PlayerInfoWindow* window = Window();
    auto* profile = window->_profileTab.Get();
    EXPECT_EQ(Text(profile->_idLabel), std::to_string(other));
    EXPECT_EQ(Text(profile->_winsCountLabel), "3");
    EXPECT_EQ(Text(profile->_losesCountLabel), "2");
    EXPECT_EQ(Text(profile->_killsCountLabel), "126");
    EXPECT_EQ(Text(profile->_suicideCountLabel), "4");
    EXPECT_EQ(Text(profile->_headShotsCountLabel), "9");
    EXPECT_TRUE(window->_equipmentTabBtn->activeSelf());
    EXPECT_FALSE(window->_achievementsTabBtn->activeSelf());
    // Not in a clan: the label shows the term for it.
    EXPECT_TRUE(profile->_userIsNotInClanLocComp->enabled());
    EXPECT_EQ(profile->_userIsNotInClanLocComp->term(), "Gui/txtNotInClan");

    // The menu's soldier wears his shirt while his record shows.
    MainMenuCharacterPreviewer* soldier = MainMenuCharacterPreviewer::Instance();
    ASSERT_NE(soldier, nullptr);
    // Looks the shirt up by name on each call and is false both when the child is absent and when
    // it is hidden, so the negated wait after Back() accepts either way of taking it off.
    const auto wearsShirt = [&] {
        engine::Transform* t = soldier->Soldier()->Find("Shirts_" + shirts[0]->SystemName());
        return t && t->gameObject()->activeInHierarchy();
    };
    EXPECT_TRUE(Drive(wearsShirt));
    EXPECT_TRUE(soldier->SoldierParentState());

    ASSERT_NE(player.Tap(window->_equipmentTabBtn.Get()), nullptr);
    auto* equipment = window->_equipmentTab.Get();
    ASSERT_TRUE(Drive([&] { return window->ActiveTab() == equipment; }));
    // Slot 1 comes before slot 2, so the grid must list the weapons in that order.
    EXPECT_EQ(ShownIds<GameUI::PlayerInfo::EquipmentTabItem>(equipment->_wpnsGrid.Get()),
              (std::vector<int32_t>{first->ItemID(), second->ItemID()}));
    EXPECT_EQ(ShownIds<GameUI::PlayerInfo::EquipmentTabItem>(equipment->_wearsGrid.Get()),
              (std::vector<int32_t>{shirts[0]->ItemID(), others[0]->ItemID()}));
    // The equipment tab hides the soldier; leaving dresses him as the player.
    EXPECT_FALSE(soldier->SoldierParentState());
    Back();
    EXPECT_TRUE(Drive([&] { return !wearsShirt(); }));
    // Compares pointers: the soldier must hold the local user's own view object, not one that
    // merely has equal content.
    EXPECT_EQ(soldier->ViewDefault(), LocalUser::View().get());
}

TEST_F(ClientPlayerInfoTest, TheRatioBarsAreFullAtTwoToOne) {
    struct Case {
        Json totals;
        const char* winsToLoses;
        float winsBar;
        const char* killsToDeaths;
        float killsBar;
    };
    // The bar is half the ratio, capped at 1, and the text has one decimal. 3 wins to 2 losses is
    // 1.5 and fills 0.75; 126 to 100 is 1.26, shown as 1.3, and fills 0.63; 1 to 4 is 0.25, shown
    // as 0.2, and fills 0.125. With no losses the text shows the wins themselves, 7.0, and the bar
    // is full; 0 to 0 gives 0.0 and an empty bar.
    const Case cases[] = {
        {{{"w", 7}, {"l", 0}, {"k", 0}, {"d", 0}}, "7.0", 1.0f, "0.0", 0.0f},
        {{{"w", 3}, {"l", 2}, {"k", 126}, {"d", 100}}, "1.5", 0.75f, "1.3", 0.63f},
        {{{"w", 0}, {"l", 5}, {"k", 1}, {"d", 4}}, "0.0", 0.0f, "0.2", 0.125f},
    };
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winsToLoses);
        const int32_t other = OtherPlayer(c.totals);
        ASSERT_TRUE(GameUI::OpenPlayerInfo(other));
        ASSERT_TRUE(Drive([&] { return Settled(other); })) << Errors();
        auto* profile = Window()->_profileTab.Get();
        EXPECT_EQ(Text(profile->_winsToLosesCountLabel), c.winsToLoses);
        EXPECT_EQ(Text(profile->_winsToLosesCountLabel_2), c.winsToLoses);
        EXPECT_NEAR(profile->_winToLoseProgressSprite->fillAmount(), c.winsBar, 1e-4);
        EXPECT_EQ(Text(profile->_killsToDeathesCountLabel), c.killsToDeaths);
        EXPECT_NEAR(profile->_killToDeathProgressSprite->fillAmount(), c.killsBar, 1e-4);
        Back();
    }
}

TEST_F(ClientPlayerInfoTest, AFailedLoadShowsAPlaceholderAndEndsTheWait) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    // The signed-in player shown first: his record must not stand in for
    // the next one.
    ASSERT_NE(player.Tap(Named("BtnInfo")), nullptr);
    ASSERT_TRUE(Drive([] { return Settled(LocalUser::UserID()); })) << Errors();
    Back();
    const int32_t other = OtherPlayer({{"w", 1}});
    // Added after the signed-in player's record has loaded, so that load succeeds and the next one
    // fails. With kAlways a repeated request fails as well.
    Api().Faults().Add("pl", "i", backend::WebFault::Drop(), backend::WebFaults::kAlways);
    ASSERT_TRUE(GameUI::OpenPlayerInfo(other));
    // Settled cannot be used here, because it asks for a filled window and this one never gets its
    // record.
    ASSERT_TRUE(Drive([] { return Window() && !GameUI::WindowsManager::Instance()->IsBlocked(); }));
    PlayerInfoWindow* window = Window();
    auto* profile = window->_profileTab.Get();
    EXPECT_TRUE(profile->_placeholder->activeInHierarchy());
    EXPECT_FALSE(profile->_figures->activeSelf());
    EXPECT_FALSE(window->_equipmentTabBtn->activeSelf());
    EXPECT_FALSE(window->_achievementsTabBtn->activeSelf());
    // The window opens well before the load is given up, so this wait has a limit of its own, 120
    // seconds.
    ASSERT_TRUE(
        web.Drive([&] { return window->LoadFailed() && !Waiting(); }, std::chrono::seconds(120)))
        << Errors();
    EXPECT_TRUE(profile->_placeholder->activeInHierarchy());
    // A null record shows that the signed-in player's data, loaded a moment ago, was not kept for
    // this player.
    EXPECT_EQ(profile->UserInfo(), nullptr);
    Api().Faults().Clear();
    Back();
}

TEST_F(ClientPlayerInfoTest, ASecondLookAtAPlayerShowsHisRecordWithoutAsking) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    const int32_t other = OtherPlayer({{"w", 2}, {"l", 1}});
    ASSERT_TRUE(GameUI::OpenPlayerInfo(other));
    ASSERT_TRUE(Drive([&] { return Settled(other); })) << Errors();
    Back();
    // Without a cached record the second opening would have to ask the backend, and the fault
    // added below would make it fail.
    ASSERT_NE(StatisticManager::Instance()->Cached(other), nullptr);
    // Every answer of the page dropped from now on: the record comes from
    // the cache, filled as the window shows.
    Api().Faults().Add("pl", "i", backend::WebFault::Drop(), backend::WebFaults::kAlways);
    ASSERT_TRUE(GameUI::OpenPlayerInfo(other));
    ASSERT_TRUE(Drive([&] { return Settled(other); })) << Errors();
    // The 2 wins can only come from the first load, as the page's answers are now dropped.
    EXPECT_EQ(Text(Window()->_profileTab->_winsCountLabel), "2");
    EXPECT_FALSE(Window()->LoadFailed());
    Api().Faults().Clear();
}

}  // namespace
