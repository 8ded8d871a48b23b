/*
 * Opens the shop window on a requested tab, keeps its premium time display current and builds its
 * template. OpenShop either switches the tab of a shop that is already active, or fades to the
 * shop and switches the tab in the callback; both paths meet in ShowShopTab. While the window is
 * enabled, premium purchases and timer callbacks lead to UpdatePremiumState, which picks between
 * the countdown and the no-premium text. BuildShopWindow creates an inactive root, then the
 * premium labels and the tab bar, and the tab builders hang their content on the root and put a
 * hidden item view into each grid.
 */
#include "game/shop/windows/shop_window.h"

// Sections: opening on a tab; the window; its template (the tabs and their
// item views).

#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_tools.h"
#include "game/profile/local_user.h"
#include "game/profile/timer_panel.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/price_view.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/bank_sets_popup.h"
#include "game/shop/windows/chest_tab.h"
#include "game/shop/windows/consumable_popups.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_widgets.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/tab_button.h"
#include "game/ui/template_widgets.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

using namespace ShopTabs;

// [SECTION] Opening on a tab

std::string_view ShopTabName(ShopTab tab) {
    switch (tab) {
        case ShopTab::Chests:
            return "Chests";
        case ShopTab::Gems:
            return "Gems";
        case ShopTab::Gold:
            return "Gold";
        case ShopTab::Packs:
            return "Packs";
        case ShopTab::Premium:
            return "Premium";
    }
    // Reached only by a value outside the enum, such as a cast integer; the log line then still
    // has something to print.
    return "?";
}

bool OpenShop(ShopTab tab) {
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm)
        return false;
    // With the shop already active a fade would be pointless, so the tab is switched in place.
    if (auto* open = dynamic_cast<ShopWindow*>(wm->ActiveWindow())) {
        open->ShowShopTab(tab);
        return true;
    }
    // Checked before the fade, so a menu without a shop gets false and a warning instead of a
    // switch to a window that is not there.
    if (!wm->FindWindowBase(WindowType::Shop)) {
        engine::Log::Warning("[ShopWindow] the menu has no shop window for its {} tab",
                             ShopTabName(tab));
        return false;
    }
    // The tab is captured by value, because the callback may run after this call has returned. The
    // true returned below therefore means that the switch was requested, not that the tab is
    // already showing.
    wm->FadeOutShow(WindowType::Shop, [tab](WindowBase* window) {
        if (auto* shop = dynamic_cast<ShopWindow*>(window))
            shop->ShowShopTab(tab);
    });
    return true;
}

void ShopWindow::Install() {
    // Assigning replaces whatever handler the slot held. A shortage flagged as low money leads to
    // Gold, the other case to Gems.
    PopupManager::OpenShopSlot() = [](bool isLowMoney) {
        OpenShop(isLowMoney ? ShopTab::Gold : ShopTab::Gems);
    };
}

// [SECTION] The window

ShopWindow::ShopWindow(const ShopWindow& other)
    : TabsWindowBase(other),
      _premTimerPanel(other._premTimerPanel),
      _premDisabledLocLabelObj(other._premDisabledLocLabelObj) {}

// Maps the enum to the tab's class, which is enough to find it because BuildShopWindow makes one
// tab of each class. A value outside the enum shows nothing and gives null.
BaseShopTab* ShopWindow::ShowShopTab(ShopTab tab) {
    switch (tab) {
        case ShopTab::Chests:
            return ShowTabByType<ChestTab>();
        case ShopTab::Gems:
            return ShowTabByType<GemsTab>();
        case ShopTab::Gold:
            return ShowTabByType<GoldTab>();
        case ShopTab::Packs:
            return ShowTabByType<PacksTab>();
        case ShopTab::Premium:
            return ShowTabByType<PremiumstTab>();
    }
    return nullptr;
}

// The same mapping as ShowShopTab, but through GetTab. A new ShopTab value needs a case here, in
// ShowShopTab and in ShopTabName.
BaseShopTab* ShopWindow::GetShopTab(ShopTab tab) {
    switch (tab) {
        case ShopTab::Chests:
            return GetTab<ChestTab>();
        case ShopTab::Gems:
            return GetTab<GemsTab>();
        case ShopTab::Gold:
            return GetTab<GoldTab>();
        case ShopTab::Packs:
            return GetTab<PacksTab>();
        case ShopTab::Premium:
            return GetTab<PremiumstTab>();
    }
    return nullptr;
}

void ShopWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    // Whatever its outcome: a refused purchase changes nothing shown.
    _premiumBought = ShopManager::Instance()->OnPremiumBought.Subscribe(
        [this](const std::shared_ptr<BankPremium>&, bool) { UpdatePremiumState(); });
    if (Additional::TimerPanel* timer = _premTimerPanel.Get()) {
        // The callback holds a Ref and tests it, so a timer that fires after the window is gone
        // does nothing. The purchase handler above captures a bare this instead and depends on
        // OnDisable dropping the subscription.
        timer->InitCallbacks([self = engine::Ref<ShopWindow>(this)] {
            if (ShopWindow* window = self.Get())
                window->UpdatePremiumState();
        });
        timer->Init(LocalUser::PremiumData());
    }
    // Runs even without a timer, so the no-premium text is right from the first frame shown.
    UpdatePremiumState();
}

void ShopWindow::OnDisable() {
    // Ends the subscription made in OnEnable, so a hidden window no longer reacts to purchases;
    // enabling it again subscribes anew and refreshes the state that was missed.
    _premiumBought.Reset();
}

// Shows either the countdown or the no-premium text. With 90 seconds left the timer's object is
// active and the text hidden; with 0 seconds, or with no premium data or no duration, it is the
// other way round.
void ShopWindow::UpdatePremiumState() {
    const auto& premium = LocalUser::PremiumData();
    const auto duration = premium ? premium->GetDuration() : nullptr;
    const bool have = duration && duration->TotalSec() > 0;
    Additional::TimerPanel* timer = _premTimerPanel.Get();
    if (timer)
        ShopWidgets::SetActiveIfDiffers(timer->gameObject(), have);
    if (timer && have) {
        // Passes the premium data as it is now, since a purchase can have changed it after
        // OnEnable passed its own. This follows the activation above, so the timer's object is
        // already on.
        timer->Init(premium);
        timer->UpdateTimer();
    }
    ShopWidgets::SetActiveIfDiffers(_premDisabledLocLabelObj.Get(), !have);
}

// The copy constructor copies these references as they are, so they still point into the source
// window. Without the remap a clone would switch the source's timer and text instead of its own.
void ShopWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_premTimerPanel, map);
    RemapRef(_premDisabledLocLabelObj, map);
}

// [SECTION] Its template

namespace {

using engine::GameObject;
using engine::ui::UIButton;
namespace W = TemplateWidgets;

// A tab button in the bar and its content: a clipped, horizontally scrolling
// list whose grid gets the item views.
template <class T>
T* Tab(ShopWindow* window, GameObject* bar, int column, const char* name, const char* term) {
    // Spreads the five columns evenly about the bar's centre: column 0 stands at -760, column 2 at
    // 0 and column 4 at 760. The step of 380 against a width of 360 leaves a gap of 20.
    const float x = -760.0f + 380.0f * static_cast<float>(column);
    engine::ui::UISprite* back = W::Sprite(bar, name, {x, 0.0f, 0.0f}, 360, 80, "TabInactive");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* tab = go->AddComponent<T>();
    // The button's own background doubles as the inactive look; the active sprite is a child one
    // depth above and covers it at the same size.
    tab->_inactiveSprite = back;
    tab->_activeSprite = W::Sprite(go, "Active", glm::vec3(0.0f), 360, 80, "TabActive");
    tab->_activeSprite->SetDepth(1);
    engine::ui::UILabel* caption = nullptr;
    auto* button = go->AddComponent<UIButton>();
    tab->_textLocalize = W::Caption(button, &caption);
    tab->_textLocalize->SetTerm(term);
    tab->_textLabel = caption;
    auto* tabButton = go->AddComponent<TabButton>();
    // A click goes through the TabButton, which needs both the window and the tab, so the two are
    // set before the handler is attached.
    tabButton->_window = window;
    tabButton->_tab = tab;
    button->onClick.emplace_back(tabButton, &TabButton::OnClick);

    // The content hangs on the window's root and not on the tab button, so its place does not
    // depend on the column. For the Gems tab the object is called "ContentGems".
    GameObject* content =
        W::Child(window->gameObject(), (std::string("Content") + name).c_str(), {0, -80, 0});
    content->SetActive(false);
    GameObject* scroll = W::Child(content, "Scroll", glm::vec3(0.0f));
    auto* panel = scroll->AddComponent<engine::ui::UIPanel>();
    panel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
    // Centred on the scroll object, 1800 wide and 700 high, which leaves room for the 600 high
    // item views.
    panel->SetBaseClipRegion({0.0f, 0.0f, 1800.0f, 700.0f});
    panel->SetDepth(5);
    tab->_scrollPanel = panel;
    auto* view = scroll->AddComponent<engine::ui::UIScrollView>();
    view->movement = engine::ui::UIScrollView::Movement::Horizontal;
    tab->_scrollView = view;
    GameObject* gridGo = W::Child(scroll, "Grid", glm::vec3(0.0f));
    auto* grid = gridGo->AddComponent<engine::ui::UIGrid>();
    // Item backs are 400 wide, so neighbours stand 20 apart.
    grid->cellWidth = 420.0f;
    tab->_grid = grid;
    tab->SetContent(content);
    // Comes last, when the sprites, the caption and the content have been assigned.
    tab->SetView(false);
    return tab;
}

// The parts every item view has: back, title, icon and badge; a buy button
// with its price and the former price where the view sells in-game.
template <class V>
V* ItemView(BaseShopTab* tab, const char* name, bool sells, void (V::*onBuy)() = nullptr) {
    // Needs the tab's grid, so Tab must have run for this tab first.
    GameObject* go = W::Child(tab->_grid->gameObject(), name, glm::vec3(0.0f));
    auto* view = go->AddComponent<V>();
    // The cast gives the target the same type as the class that declares the handler, so target
    // and member pointer agree whatever V is.
    W::Button(go, "Back", glm::vec3(0.0f), 400, 600, "ShopItemBack",
              static_cast<BaseShopTabItemView*>(view), &BaseShopTabItemView::OnItemClicked);
    view->_nameLocLabel = W::Term(go, "Title", {0, 250, 0}, 380, 30, "");
    // The type of view depends on V, so the word template is needed for the compiler to read the
    // angle bracket as a template argument list.
    view->_nameLocLabel->gameObject()->template GetComponent<engine::ui::UILabel>()->SetDepth(3);
    view->_icoSprite = W::Sprite(go, "Icon", {0, 60, 0}, 300, 300, "");
    view->_icoSprite->SetDepth(2);
    view->_discountOrHitView = ShopWidgets::Badge(go, {140, 260, 0});
    // onBuy is used only here, so a view that sells must pass a handler; the null default is for
    // views that do not.
    if (sells) {
        UIButton* buy =
            W::Button(go, "BtnBuy", {0, -240, 0}, 300, 90, "BtnYellowBattle", view, onBuy);
        buy->GetComponent<engine::ui::UISprite>()->SetDepth(4);
        view->_buyBtnPriceView = ShopWidgets::PriceOnButton(buy);
        view->_prevPriceView = ShopWidgets::Price(go, "PrevPrice", {0, -170, 0});
    }
    // Hidden once complete, so the bare template view does not show among the items.
    go->SetActive(false);
    return view;
}

// Adds the amount labels, each inside a named group of its own. The normal and the sale reward
// share the height -120 and so cannot sensibly show together, while the former amount stands 40
// above them.
void RewardGroups(RewardAmountsView* view) {
    GameObject* go = view->gameObject();
    auto group = [go](const char* name, float y) {
        GameObject* g = W::Child(go, name, {0, y, 0});
        engine::ui::UILabel* label = W::Label(g, "Value", glm::vec3(0.0f), 300, 34);
        label->SetDepth(3);
        return label;
    };
    view->_addRewardLabel = group("Reward", -120.0f);
    view->_addSaleRewardLabel = group("SaleReward", -120.0f);
    view->_prevAddSaleRewardLabel = group("PrevReward", -80.0f);
}

void BuildChestTab(ShopWindow* window, GameObject* bar) {
    auto* tab = Tab<ChestTab>(window, bar, 0, BaseShopTab::CASES_TAB_NAME, "Bank/tabCases");
    ItemView<ChestsTabItemView>(tab, "Chest", true, &ChestsTabItemView::OnBuyBtnClicked);
    // The video chest slot stands after the chests on sale.
    GameObject* go = W::Child(tab->_grid->gameObject(), "VideoChest", glm::vec3(0.0f));
    auto* slot = go->AddComponent<VideoChestSlotView>();
    tab->_videoChestSlot = slot;
    slot->_nameLabel = W::Term(go, "Name", {0, 250, 0}, 380, 30, "");
    // The chest button's object serves as the full state and also carries the chest sprite, so
    // hiding that state takes the click target away with it.
    GameObject* full =
        W::Button(go, "Chest", {0, 60, 0}, 300, 300, "", static_cast<ChestSlotViewBase*>(slot),
                  &ChestSlotViewBase::OnChestItemClicked)
            ->gameObject();
    slot->_chestSprite = full->GetComponent<engine::ui::UISprite>();
    slot->_fullStateObj = full;
    GameObject* empty = W::Child(go, "Counting", {0, 60, 0});
    engine::ui::UILocalize* timerLoc = W::Term(empty, "Timer", glm::vec3(0.0f), 300, 30, "");
    auto* timer = timerLoc->gameObject()->AddComponent<Additional::ChestTimerPanel>();
    timer->_timerLocLabel = timerLoc;
    timer->_timerParams = timerLoc->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    slot->_timerPanel = timer;
    slot->_emptyStateObj = empty;
    // The countdown occupies the chest's place, so the template starts with the full state showing
    // and this one hidden.
    empty->SetActive(false);
    UIButton* open = W::Button(go, "BtnOpen", {0, -240, 0}, 300, 90, "BtnYellow", slot,
                               &VideoChestSlotView::OnOpenChestBtnClicked);
    W::Caption(open)->SetTerm("Chests/btnWatchVideo");
    slot->_openBtn = open;
    // Chests is the tab the window falls back on when none has been asked for.
    window->SetDefaultTab(tab);
}

void BuildGemsTab(ShopWindow* window, GameObject* bar) {
    auto* tab = Tab<GemsTab>(window, bar, 1, "Gems", "Bank/tabGems");
    // Built without a buy button, so _buyBtnPriceView and _prevPriceView are not set on this view.
    RewardGroups(ItemView<GemsTabTabItemView>(tab, "GemsPack", false));
    // Parented to the content and not the grid, so the advice stays put while the packs scroll. At
    // -420 it lies below the clip region, which ends at -350.
    tab->_adviceBlock =
        W::Term(tab->Content(), "Advice", {0, -420, 0}, 1400, 26, "Bank/txtGemsAdvice")
            ->gameObject();
}

void BuildGoldTab(ShopWindow* window, GameObject* bar) {
    auto* tab = Tab<GoldTab>(window, bar, 2, "Gold", "Bank/tabGold");
    RewardGroups(
        ItemView<GoldTabItemView>(tab, "GoldPack", true, &GoldTabItemView::OnBuyBtnClicked));
}

void BuildPacksTab(ShopWindow* window, GameObject* bar) {
    auto* tab = Tab<PacksTab>(window, bar, 3, "Packs", "Bank/tabPacks");
    auto* view =
        ItemView<PacksTabItemView>(tab, "SetPack", true, &PacksTabItemView::OnBuyByCoinsBtnClicked);
    GameObject* go = view->gameObject();
    // The localize component and the label share one object, so both fields lead to the same
    // title: one sets it by term, the other as plain text.
    view->_nameLabel = view->_nameLocLabel->gameObject()->GetComponent<engine::ui::UILabel>();
    // The picture has the same place, size and depth as the icon sprite from ItemView, so a pack
    // should show just one of them.
    GameObject* texGo = W::Child(go, "Picture", {0, 60, 0});
    view->_icoTexture = texGo->AddComponent<engine::ui::UITexture>();
    view->_icoTexture->SetDimensions(300, 300);
    view->_icoTexture->SetDepth(2);
    // The gem button stands exactly where ItemView put BtnBuy, and its former price where
    // PrevPrice is. The two ways to pay are thus alternatives for one pack, not a pair side by
    // side.
    UIButton* gems = W::Button(go, "BtnBuyByGems", {0, -240, 0}, 300, 90, "BtnGreenBuy", view,
                               &PacksTabItemView::OnBuyByGemsBtnClicked);
    gems->GetComponent<engine::ui::UISprite>()->SetDepth(4);
    view->_buyByGemsPriceView = ShopWidgets::PriceOnButton(gems);
    view->_buyByGemsPrevPriceView = ShopWidgets::Price(go, "PrevGemsPrice", {0, -170, 0});
    view->_timerPanel = ShopWidgets::Timer(go, "Timer", {0, 200, 0});
    // Takes the place of the buy buttons, and is therefore hidden until a pack calls for it.
    GameObject* inactive = W::Child(go, "NeedLevel", {0, -240, 0});
    engine::ui::UILocalize* level =
        W::Term(inactive, "Text", glm::vec3(0.0f), 380, 28, "Bank/txtNeedLevel");
    view->_needLvlParams = level->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    view->_inactiveStateObj = inactive;
    inactive->SetActive(false);
}

void BuildPremiumTab(ShopWindow* window, GameObject* bar) {
    auto* tab = Tab<PremiumstTab>(window, bar, 4, "Premium", "Bank/tabPremium");
    ItemView<PremiumsTabItemView>(tab, "PremiumOffer", true, &PremiumsTabItemView::OnBuyBtnClicked);
}

}  // namespace

ShopWindow* BuildShopWindow(GameObject* parent) {
    BankSetsPopup::RegisterTemplate();
    BuyGrenadePopup::RegisterTemplate();
    BuyBoosterPopup::RegisterTemplate();
    GameMiniShopPopup::RegisterTemplate();

    GameObject* root = engine::ui::UITools::AddChild(parent, "ShopWindow");
    // Deactivated before ShopWindow is added, so that the window is not enabled while its
    // references and tabs are still being set up.
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<ShopWindow>();
    window->SetType(WindowType::Shop);
    W::Term(root, "Title", {0, 480, 0}, 600, 40, "Bank/title");
    GameObject* premium = W::Child(root, "Premium", {600, 400, 0});
    window->_premTimerPanel = ShopWidgets::Timer(premium, "Time", glm::vec3(0.0f));
    // Stands at the same spot as the timer; UpdatePremiumState shows one of them at a time.
    window->_premDisabledLocLabelObj =
        W::Term(premium, "NoPremium", glm::vec3(0.0f), 400, 26, "Bank/txtNoPremium")->gameObject();
    // The tab builders need both the window, for the content, and this bar, for the buttons.
    GameObject* bar = W::Child(root, "Tabs", {0, 340, 0});
    BuildChestTab(window, bar);
    BuildGemsTab(window, bar);
    BuildGoldTab(window, bar);
    BuildPacksTab(window, bar);
    BuildPremiumTab(window, bar);
    return window;
}

}  // namespace GameUI
