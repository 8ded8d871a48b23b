/*
 * Builds the home screen's widget tree in code: the head bar with its counters, and the home
 * window with its menu buttons, chest slots and offer panels. The two public builders create the
 * objects under a given parent, add the view components and fill their references by hand, so a
 * reference left out here stays empty. Badges, new-item marks and ad buttons start inactive and
 * wait for run-time code to show them.
 */
#include "game/menu/home_screen_template.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/ui_anchor.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "game/menu/home_window.h"
#include "game/menu/main_menu_head.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/windows/banners.h"
#include "game/shop/windows/premium_panels.h"
#include "game/shop/windows/week_items_panel.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_hover.h"

namespace GameUI {

namespace {

namespace W = TemplateWidgets;

// The back reaches 130 to either side of the centre and the plus button 138 to the right, so the
// gold counter at 250 ends at 388 and the gem counter at 560 begins at 430. Check that gap before
// moving or widening one.
MainMenuHeadItem* Counter(engine::GameObject* parent, const char* name, float x, const char* icon,
                          MainMenuHead* head, void (MainMenuHead::*onPlus)()) {
    engine::GameObject* go = W::Child(parent, name, {x, 0, 0});
    auto* item = go->AddComponent<MainMenuHeadItem>();
    W::Sprite(go, "Back", {0, 0, 0}, 260, 64, "HeadCounterBack");
    W::Sprite(go, "Icon", {-100, 0, 0}, 48, 48, icon)->SetDepth(2);
    item->itemLabel = W::Label(go, "Value", {10, 0, 0}, 160, 30);
    item->itemLabel->SetDepth(2);
    W::Button(go, "BtnPlus", {110, 0, 0}, 56, 56, "BtnPlus", head, onPlus);
    return item;
}

// The caption is a localization term, not fixed text. Buttons in the side columns stand 130 apart,
// which leaves 20 between two of the default height; the battle button passes its own size.
template <class T>
engine::ui::UIButton* HomeButton(engine::GameObject* parent, const char* name, glm::vec3 at,
                                 const char* term, HomeWindow* window,
                                 void (HomeWindow::*onClick)(), int32_t width = 240,
                                 int32_t height = 110) {
    engine::ui::UIButton* button =
        W::Button(parent, name, at, width, height, "BtnMenu", window, onClick);
    W::Caption(button)->SetTerm(term);
    return button;
}

// Sits near the top right corner of a default-size button: its centre is at 100, 45 and the corner
// at 120, 55. The component is on the outer object and the picture and count on a child, so hiding
// the child does not deactivate the component that takes the next SetCount.
SmallNotificationView* Badge(engine::GameObject* button) {
    engine::GameObject* go = W::Child(button, "Badge", {100, 45, 0});
    auto* badge = go->AddComponent<SmallNotificationView>();
    badge->_MainObj = W::Sprite(go, "Back", {0, 0, 0}, 40, 40, "BadgeBack")->gameObject();
    badge->_countLabel = W::Label(badge->_MainObj.Get(), "Count", {0, 0, 0}, 36, 22);
    badge->_countLabel->SetDepth(4);
    badge->_MainObj->SetActive(false);
    return badge;
}

// The component goes on the button's own object and looks up `opens` in its type table when
// enabled. The table knows Weapons, Wears and Boosts; another type is reported as an exception and
// the mark stays hidden.
void NewItemsMarker(engine::ui::UIButton* button, WindowType opens) {
    auto* marker = button->gameObject()->AddComponent<HomeMenuWindow>();
    marker->_windowType = opens;
    marker->_notificationObj =
        W::Sprite(button->gameObject(), "New", {100, 45, 0}, 36, 36, "NewItemMark")->gameObject();
    marker->_notificationObj->SetActive(false);
}

// Slots count from 1 and stand 220 apart, centred on the panel: slot 1 is at -330, slot 2 at -110,
// slot 3 at 110 and slot 4 at 330. The view and its active face keep separate references, and both
// sets are filled here.
SimpleChestSlotView* ChestSlot(engine::GameObject* parent, int32_t slot) {
    const std::string name = "Slot" + std::to_string(slot);
    engine::GameObject* go =
        W::Child(parent, name.c_str(), {-330.0f + 220.0f * static_cast<float>(slot - 1), 0, 0});
    auto* view = go->AddComponent<SimpleChestSlotView>();
    view->SetSlot(slot);
    // Empty and Active overlap and are both left active here; the view gets both states and has to
    // pick one.
    engine::GameObject* empty =
        W::Sprite(go, "Empty", {0, 0, 0}, 200, 200, "ChestSlotEmpty")->gameObject();
    view->_emptyState = empty->AddComponent<ChestItemViewEmptyState>();
    engine::GameObject* active = W::Child(go, "Active", {0, 0, 0});
    auto* face = active->AddComponent<ChestItemViewActiveState>();
    view->_activeState = face;
    // A tap on the chest shows what it holds and what can be done with it.
    engine::ui::UIButton* chest =
        W::Button(active, "Chest", {0, 20, 0}, 160, 160, "", static_cast<ChestSlotViewBase*>(view),
                  &ChestSlotViewBase::OnChestItemClicked);
    // The tap button's own sprite is also the chest picture, so there is no second widget to keep
    // in step.
    view->_chestSprite = chest->gameObject()->GetComponent<engine::ui::UISprite>();
    view->_chestSprite->SetDepth(0);
    view->_nameLabel = W::Term(active, "Name", {0, 90, 0}, 200, 20, "");
    engine::GameObject* time = W::Child(active, "Time", {0, -40, 0});
    // The face and the view refer to the same time panel; if one reference is changed, the other
    // must follow.
    face->_timePanelObj = time;
    view->_timePanelObj = time;
    engine::ui::UILocalize* timerLoc = W::Term(time, "Timer", {0, 0, 0}, 200, 24, "");
    auto* timer = timerLoc->gameObject()->AddComponent<Additional::ChestTimerPanel>();
    timer->_timerLocLabel = timerLoc;
    timer->_timerParams = timerLoc->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    view->_timerPanel = timer;
    // Unlock, force unlock and open share one spot, and the lock text shares the time panel's, so
    // two that are active together overlap. The active face holds the three button objects.
    engine::ui::UIButton* unlock = W::Button(active, "BtnUnlock", {0, -80, 0}, 190, 60, "BtnGreen",
                                             view, &SimpleChestSlotView::OnUnlockBtnClicked);
    face->_unlockBtnObj = unlock->gameObject();
    engine::ui::UILabel* unlockTime = nullptr;
    // Code writes the unlock time there, so the caption has no term.
    W::Caption(unlock, &unlockTime)->SetEnabled(false);
    // The Caption call above fills this pointer through its second argument, so the assignment has
    // to come after it.
    face->_unlockBtnLabel = unlockTime;
    engine::ui::UIButton* force =
        W::Button(active, "BtnForceUnlock", {0, -80, 0}, 190, 60, "BtnGreenBuy", view,
                  &SimpleChestSlotView::OnForceUnlockBtnClicked);
    face->_forceUnlockBtnObj = force->gameObject();
    face->_forceUnlockBtnLabel = W::Label(force->gameObject(), "Price", {20, 0, 0}, 100, 24);
    face->_forceUnlockBtnLabel->SetDepth(3);
    engine::ui::UIButton* open = W::Button(active, "BtnOpen", {0, -80, 0}, 190, 60, "BtnYellow",
                                           view, &SimpleChestSlotView::OnOpenBtnClicked);
    W::Caption(open)->SetTerm("Chests/btnOpen");
    face->_openBtnObj = open->gameObject();
    view->_openBtn = open;
    engine::ui::UIButton* ads = W::Button(active, "BtnVideo", {80, 60, 0}, 60, 60, "BtnVideo", view,
                                          &SimpleChestSlotView::ShowChestAds);
    face->_adsBtnObj = ads->gameObject();
    view->_adsButton = ads->gameObject();
    ads->gameObject()->SetActive(false);
    face->_lockLabel = W::Label(active, "Lock", {0, -40, 0}, 200, 22);
    return view;
}

// The free chest button, 200 wide at -560, ends at -460, and the first slot begins at -430, which
// leaves 30 between them.
HomeChestsPanel* BuildChestPanel(engine::GameObject* parent) {
    engine::GameObject* go = W::Child(parent, "ChestPanel", {0, -200, 0});
    auto* panel = go->AddComponent<HomeChestsPanel>();
    for (int32_t slot = 1; slot <= 4; ++slot)
        ChestSlot(go, slot);
    // Below the slots: beside them it lay under the home window's modes button.
    engine::ui::UIButton* chests = W::Button(go, "BtnChests", {0, -180, 0}, 200, 90, "BtnMenu",
                                             panel, &HomeChestsPanel::OnChestBtnClicked);
    W::Caption(chests)->SetTerm("Gui/btnChests");
    // The badge of a newly arrived chest, put out by a tap on the button.
    engine::GameObject* badgeGo = W::Child(chests->gameObject(), "NewChest", {90, 35, 0});
    auto* badge = badgeGo->AddComponent<ChestsSmallNotificationView>();
    badge->_MainObj = W::Sprite(badgeGo, "Mark", {0, 0, 0}, 36, 36, "NewItemMark")->gameObject();
    badge->_MainObj->SetActive(false);
    // Appended, not assigned: the button already has the panel's OnChestBtnClicked, and one tap
    // must run both.
    chests->onClick.emplace_back(badge, &ChestsSmallNotificationView::OnMenuClicked);
    panel->_progressLabel = W::Label(chests->gameObject(), "Progress", {0, -60, 0}, 160, 24);
    // Markup in the progress text is interpreted; with this off it would show as plain characters.
    panel->_progressLabel->SetSupportEncoding(true);
    panel->_freeChestBtn = W::Button(go, "BtnFreeChest", {-560, 0, 0}, 200, 200, "ChestVideo",
                                     panel, &HomeChestsPanel::OnFreeChestBtnClicked);
    engine::GameObject* freeGo = panel->_freeChestBtn->gameObject();
    panel->_infoPanel =
        W::Term(freeGo, "Info", {0, -80, 0}, 200, 22, "Chests/txtFreeChest")->gameObject();
    // The info text and the time panel take the same place. The time panel starts hidden, so the
    // info text is what shows first when the button appears.
    engine::GameObject* time = W::Child(freeGo, "Time", {0, -80, 0});
    panel->_timePanel = time;
    panel->_timeLocLabel = W::Term(time, "Timer", {0, 0, 0}, 200, 22, "");
    panel->_timeParams =
        panel->_timeLocLabel->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    time->SetActive(false);
    freeGo->SetActive(false);  // until a video is found
    return panel;
}

}  // namespace

MainMenuHead* BuildMainMenuHead(engine::GameObject* parent) {
    engine::GameObject* root = W::Child(parent, "MainMenuHead", {0, 480, 0});
    // Depth 20 keeps the bar above panels of lower depth, such as the soldier's drag area at -10.
    root->AddComponent<engine::ui::UIPanel>()->SetDepth(20);
    auto* head = root->AddComponent<MainMenuHead>();
    head->_anchors = root->AddComponent<engine::ui::UIAnchor>();
    engine::GameObject* left = W::Child(root, "LeftPanel", {-700, 0, 0});
    head->_leftPanelObj = left;
    head->_playerNameLabel = W::Label(left, "Name", {60, 20, 0}, 300, 30);
    head->_levelLabel = W::Label(left, "Level", {-120, 0, 0}, 80, 36);
    auto* expBack = W::Sprite(left, "ExpBack", {60, -20, 0}, 300, 20, "ExpBarBack");
    // The bar lies exactly over its back, one depth higher. As a filled sprite it shows progress
    // by its fill amount, so its width stays 300.
    head->_expProgressBar = W::Sprite(left, "ExpBar", {60, -20, 0}, 300, 20, "ExpBar");
    head->_expProgressBar->SetType(engine::ui::UISprite::Type::Filled);
    head->_expProgressBar->SetDepth(1);
    // The hover needs this collider and the UIHoverController added below on the same object; the
    // info it refers to starts hidden.
    engine::ui::UITools::AddWidgetCollider(expBack->gameObject(), true);
    engine::GameObject* hoverGo = W::Child(left, "ExpHover", {60, -70, 0});
    auto* hover = hoverGo->AddComponent<MainMenuExperienceInfo>();
    hover->_valueLabel = W::Label(hoverGo, "Value", {0, 0, 0}, 200, 24);
    hoverGo->SetActive(false);
    expBack->gameObject()->AddComponent<UIHoverController>()->_hover = hover;
    head->_backBtnObj = W::Button(root, "BtnBack", {-860, 0, 0}, 120, 80, "BtnBack", head,
                                  &MainMenuHead::OnBackBtnClicked)
                            ->gameObject();
    head->_backBtnObj->SetActive(false);
    head->_goldCountItem = Counter(root, "Gold", 250, "IconContrabucks", head,
                                   &MainMenuHead::OnMoneyPlusButtonClicked);
    head->_gemsCountItem =
        Counter(root, "Gems", 560, "IconGem", head, &MainMenuHead::OnGemsPlusButtonClicked);
    head->_settingsBtnObj = W::Button(root, "BtnSettings", {860, 0, 0}, 90, 90, "BtnSettings", head,
                                      &MainMenuHead::OnSettingsBtnClicked)
                                ->gameObject();
    return head;
}

HomeWindow* BuildHomeWindow(engine::GameObject* parent) {
    engine::GameObject* root = W::Child(parent, "Home", {0, 0, 0});
    // Deactivated before the components are added, so that no OnEnable runs during the build.
    // NewItemsMarker sets the window type after adding its component, and an early OnEnable would
    // look up a type not yet set.
    root->SetActive(false);
    auto* home = root->AddComponent<HomeWindow>();
    home->SetType(WindowType::Home);
    HomeButton<HomeWindow>(root, "BtnBattle", {600, -380, 0}, "Gui/btnBattle", home,
                           &HomeWindow::OnBattleBtnClicked, 420, 160);
    HomeButton<HomeWindow>(root, "BtnModes", {600, -200, 0}, "Gui/btnModes", home,
                           &HomeWindow::OnModesBtnClicked);
    // The type given to the marker is the window that the button's handler opens, so change the
    // two together.
    NewItemsMarker(HomeButton<HomeWindow>(root, "BtnWeapons", {-700, 250, 0}, "Gui/btnWeapons",
                                          home, &HomeWindow::OnWeaponBtnClicked),
                   WindowType::Weapons);
    NewItemsMarker(HomeButton<HomeWindow>(root, "BtnEquipment", {-700, 120, 0}, "Gui/btnEquipment",
                                          home, &HomeWindow::OnEquipmentBtnClicked),
                   WindowType::Wears);
    NewItemsMarker(HomeButton<HomeWindow>(root, "BtnBoosters", {-700, -10, 0}, "Gui/btnBoosters",
                                          home, &HomeWindow::OnBoostersBtnClicked),
                   WindowType::Boosts);
    engine::ui::UIButton* contracts =
        HomeButton<HomeWindow>(root, "BtnContracts", {700, 250, 0}, "Gui/btnContracts", home,
                               &HomeWindow::OnContactsBtnClicked);
    home->_contractsNotification = Badge(contracts->gameObject());
    engine::ui::UIButton* info = HomeButton<HomeWindow>(
        root, "BtnInfo", {700, 120, 0}, "Gui/btnInfo", home, &HomeWindow::OnInfoBtnClicked);
    home->_achievementsNotifications = Badge(info->gameObject());
    HomeButton<HomeWindow>(root, "BtnGifts", {700, -10, 0}, "Gui/btnGifts", home,
                           &HomeWindow::OnGiftsBtnClicked);

    // Rating, clans and leagues are made at the origin because the grid sets their places; a cell
    // of 250 leaves 10 between buttons 240 wide. HomeWindow repositions the grid after switching
    // clans and leagues by level.
    engine::GameObject* grid = W::Child(root, "LeftBottom", {-800, -380, 0});
    auto* layout = grid->AddComponent<engine::ui::UIGrid>();
    layout->cellWidth = 250.0f;
    home->_leftBottomBtnsGrid = layout;
    HomeButton<HomeWindow>(grid, "BtnRating", {0, 0, 0}, "Gui/btnRating", home,
                           &HomeWindow::OnRatingBtnClicked);
    engine::ui::UIButton* clans = HomeButton<HomeWindow>(
        grid, "BtnClans", {0, 0, 0}, "Gui/btnClans", home, &HomeWindow::OnClanListBtnClicked);
    home->_clansNotifications = Badge(clans->gameObject());
    home->_clansBtnGO = clans->gameObject();
    // The leagues' window binds its own handler when it is built.
    engine::ui::UIButton* leagues =
        W::Button<HomeWindow>(grid, "BtnLeagues", {0, 0, 0}, 240, 110, "BtnMenu", nullptr, nullptr);
    W::Caption(leagues)->SetTerm("Gui/btnLeagues");
    home->_leaguesBtnGO = leagues->gameObject();
    home->_freeGoldBtn =
        HomeButton<HomeWindow>(root, "BtnFreeGold", {300, -380, 0}, "Gui/btnFreeGold", home,
                               &HomeWindow::OnOpenFreeGoldChestBtnClicked)
            ->gameObject();
    // HomeWindow::Update shows it once a free gold ad is available.
    home->_freeGoldBtn->SetActive(false);
    BuildChestPanel(root);
    // The offers between the soldier and the right-hand buttons.
    Banners::BuildBannersStrip(root, {150, 290, 0});
    BuildWeekItemsPanel(root, -100, 140);
    BuildReclaimPanel(root, 150, 40);
    BuildPremiumPanel(root, 0, -60);
    return home;
}

}  // namespace GameUI
