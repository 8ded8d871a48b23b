/*
 * Drives three groups of panels: the premium block with its countdown and extend button, the panel
 * offering one randomly drawn set pack, and the star table of a weapon's ratings. PremiumPanel
 * listens to the duration and shop events and hands the look to PremiumStateController, which the
 * builder puts on the same object. The set pack panel chooses its content by itself in Awake,
 * while the reward figures and the star ratings wait for a caller of SetData and SetWeaponRate.
 * The builders at the end create the widgets and fill the refs that these methods draw into.
 */
#include "game/shop/windows/premium_panels.h"

// Sections: premium; reclaim; stars; templates.

#include <string>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/utils.h"
#include "game/profile/duration_manager.h"
#include "game/profile/local_user.h"
#include "game/shop/bank_manager.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/consumable_popups.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"

// [SECTION] Premium

void PremiumStateController::ChangePremiumState(bool havePremium) {
    // The two column widgets only trade brightness, the one not in force dropping to
    // inactiveAlpha; the two state objects are switched on and off instead. A missing ref is
    // skipped on its own, so a panel may carry just some of the four.
    if (engine::ui::UIWidget* w = _premiumWidget.Get())
        w->SetAlpha(havePremium ? 1.0f : inactiveAlpha);
    if (engine::ui::UIWidget* w = _nonPremiumWidget.Get())
        w->SetAlpha(havePremium ? inactiveAlpha : 1.0f);
    if (engine::GameObject* go = _nonPremiumState.Get())
        go->SetActive(!havePremium);
    if (engine::GameObject* go = _premiumState.Get())
        go->SetActive(havePremium);
}

void PremiumStateController::SetData(int32_t money, int32_t premiumMoney, int32_t exp,
                                     int32_t premiumExp) {
    // Each list is paired with its figure so that one loop serves all four. Every label in a list
    // gets the same number, and null labels are passed over.
    const std::pair<std::vector<engine::Ref<engine::ui::UILabel>>*, int32_t> lists[] = {
        {&_noPremExpLabels, exp},
        {&_noPremiumMoneyLabels, money},
        {&_premExpLabels, premiumExp},
        {&_premMoneyLabels, premiumMoney}};
    for (const auto& [labels, value] : lists)
        for (const auto& label : *labels)
            if (label)
                label->SetText(std::to_string(value));
}

void PremiumStateController::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_premiumWidget, map);
    GameUI::RemapRef(_nonPremiumWidget, map);
    GameUI::RemapRef(_nonPremiumState, map);
    GameUI::RemapRef(_premiumState, map);
    for (auto* labels :
         {&_noPremExpLabels, &_noPremiumMoneyLabels, &_premExpLabels, &_premMoneyLabels})
        for (auto& label : *labels)
            GameUI::RemapRef(label, map);
}

// _events is not copied: its handlers capture the this of the panel that subscribed. A copy starts
// with no subscriptions and makes its own in Start. A new ref has to be added here as well as in
// OnCloned.
PremiumPanel::PremiumPanel(const PremiumPanel& other)
    : engine::Component(other),
      _stateController(other._stateController),
      _premiumTimerWidgetLabel(other._premiumTimerWidgetLabel),
      _premiumTimeLabel(other._premiumTimeLabel),
      _premiumLocalizationParamManager(other._premiumLocalizationParamManager) {}

void PremiumPanel::Start() {
    // The duration events carry an owner, which is compared by address with the premium data.
    // PremiumData() is asked again at each event, which keeps the test valid if the object is
    // replaced.
    const auto isPremium = [](const std::shared_ptr<IItemWithDuration>& owner) {
        return owner && owner.get() == LocalUser::PremiumData().get();
    };
    _events += DurationManager::OnTick.Subscribe(
        [this, isPremium](const std::shared_ptr<IItemWithDuration>& owner) {
            if (isPremium(owner))
                RedrawClock();
        });
    _events += DurationManager::OnEnd.Subscribe(
        [this, isPremium](const std::shared_ptr<IItemWithDuration>& owner) {
            if (isPremium(owner))
                ChangePremiumState(false);
        });
    // The pack in the answer is ignored. Success turns the premium look on at once, and the clock
    // is redrawn from whatever duration the profile now holds.
    _events += ShopManager::Instance()->OnPremiumBought.Subscribe(
        [this](const std::shared_ptr<BankPremium>&, bool success) {
            // A refused or lost purchase leaves premium as it was: the
            // profile says whether it still runs.
            ChangePremiumState(success || LocalUser::Instance()->HavePremium());
            RedrawClock();
        });
    // Sets the look once from the profile, so the panel has a state before any event arrives.
    ChangePremiumState(LocalUser::Instance()->HavePremium());
}

void PremiumPanel::OnEnable() {
    RedrawClock();
}

void PremiumPanel::ChangePremiumState(bool havePremium) {
    if (PremiumStateController* controller = _stateController.Get())
        controller->ChangePremiumState(havePremium);
}

void PremiumPanel::SetData(int32_t money, int32_t premiumMoney, int32_t exp, int32_t premiumExp) {
    if (PremiumStateController* controller = _stateController.Get())
        controller->SetData(money, premiumMoney, exp, premiumExp);
}

// Without premium data, a duration or a label the old text stays.
void PremiumPanel::RedrawClock() {
    const auto& premium = LocalUser::PremiumData();
    const auto duration = premium ? premium->GetDuration() : nullptr;
    engine::ui::UILabel* label = _premiumTimerWidgetLabel.Get();
    if (!duration || !label)
        return;
    // A negative rest is held at 0, so the clock stops at 00:00:00.
    const int64_t left = duration->TotalSec() > 0 ? duration->TotalSec() : 0;
    // Hours are not folded into days: 90061 seconds give 25:01:01. The width of two is a minimum,
    // so 360000 seconds show as 100:00:00.
    label->SetText(fmt::format("{:02}:{:02}:{:02}", left / 3600, left / 60 % 60, left % 60));
}

// Tries to buy the first premium on offer; if CanBuyCheck refuses, it offers the way to more money
// instead. With no offers the press does nothing.
void PremiumPanel::OnPremiumExtend() {
    const auto& premiums = BankManager::Premiums();
    if (premiums.empty())
        return;
    // Copied, not referenced, so the offer stays alive even if the bank's list changes during the
    // calls below.
    const std::shared_ptr<BankPremium> premium = premiums.front();
    if (ShopManager::CanBuyCheck(&premium->Cost, false)) {
        ShopManager::Instance()->BuyPremium(premium);
        return;
    }
    auto* popups = GameUI::PopupManager::Instance();
    if (!popups)
        return;
    // A selected VCost above 0 tells the prompt that soft currency is the one that is short.
    const bool soft = premium->Cost.SelectedVCost() > 0;
    // The callback captures nothing and fetches the manager afresh, so it doesn't need this panel
    // to exist when the answer comes.
    GameUI::PromptPopup* popup = popups->ShowNoMoneyPopup(soft, false, [](bool buy) {
        if (!buy)
            return;
        auto* miniShop = GameUI::PopupManager::Instance()->ShowPopup<GameUI::GameMiniShopPopup>(
            PopupType::GameMiniShopPopup);
        if (miniShop)
            miniShop->Fill(BankManager::GemPacks());
    });
    // The panel may be gone before the prompt closes, hence the Ref test before the redraw.
    if (popup)
        popup->AddDestroyEventListener(
            [self = engine::Ref<PremiumPanel>(this)](const std::string&) {
                if (PremiumPanel* panel = self.Get())
                    panel->RedrawClock();
            });
}

void PremiumPanel::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_stateController, map);
    GameUI::RemapRef(_premiumTimerWidgetLabel, map);
    GameUI::RemapRef(_premiumTimeLabel, map);
    GameUI::RemapRef(_premiumLocalizationParamManager, map);
}

namespace GameUI {

// [SECTION] Reclaim

void ReclaimPanel::Awake() {
    // Collects the packs that this player's level allows and that are up to date, then shows one
    // drawn by chance.
    std::vector<std::shared_ptr<BankSetPack>> open;
    for (const auto& pack : BankManager::AllSetPacks())
        if (pack && pack->IsAccessibleForLocalUserByLevel() &&
            BankManager::IsSetPackUpToDate(*pack))
            open.push_back(pack);
    // An empty list has no valid index to draw, so the panel is left without a pack.
    if (open.empty())
        return;
    // Every qualifying pack may be drawn, the last one too.
    Show(open[static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(open.size())))]);
}

// The pack must not be null: it is read without a test, unlike the widgets. Awake passes only
// packs it has tested.
void ReclaimPanel::Show(const std::shared_ptr<BankSetPack>& pack) {
    _pack = pack;
    if (_nameLoc)
        _nameLoc->SetTerm(pack->NameTerm());
    if (_icon)
        _icon->SetMainTexture(pack->Ico());
    // Price and icon are both taken from the selected side of the cost, so the figure and the
    // currency agree.
    if (_priceLabel)
        _priceLabel->SetText(Utils::GetMoneyFormattedStr(
            static_cast<int32_t>(ShopCostHelper::GetSelectedShopPrice(pack->ShopCost))));
    if (_priceIcon)
        _priceIcon->SetSpriteName(
            std::string(ShopCostHelper::GetSelectedShopSprite(pack->ShopCost)));
    // The builder leaves the badge active, so it is switched off here.
    if (_discountBack)
        _discountBack->SetActive(false);
}

void ReclaimPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_icon, map);
    RemapRef(_priceIcon, map);
    RemapRef(_priceLabel, map);
    RemapRef(_nameLoc, map);
    RemapRef(_discountLabel, map);
    RemapRef(_discountBack, map);
}

// [SECTION] Stars

namespace Old {

// Shows one of the two sprites and hides the other. The builder leaves both refs unset, so the
// pair is looked up on first use; with fewer than two sprites the refs stay as they were, and a
// null one is skipped.
void WeaponStarRate::SetStar(bool lit) {
    if (!_unactiveStar || !_activeStar) {
        // Its own sprite is the unlit star, the next one below it the lit.
        const auto sprites = gameObject()->GetComponentsInChildren<engine::ui::UISprite>(true);
        if (sprites.size() >= 2) {
            _unactiveStar = sprites[0];
            _activeStar = sprites[1];
        }
    }
    if (engine::ui::UISprite* on = _activeStar.Get())
        on->SetEnabled(lit);
    if (engine::ui::UISprite* off = _unactiveStar.Get())
        off->SetEnabled(!lit);
}

void WeaponStarRate::OnCloned(const engine::CloneMap& map) {
    RemapRef(_activeStar, map);
    RemapRef(_unactiveStar, map);
}

// Lights the stars whose index is below value: 3 lights indexes 0 to 2, and 3.5 lights a fourth,
// since 3 < 3.5. A value of exactly 0 hides the whole row, while a negative one keeps it visible
// with no star lit.
void WeaponsStarsPanel::SetStars(float value) {
    // Taken from the children only when the list has not been filled; the order found is then the
    // order of lighting.
    if (_rates.empty())
        for (WeaponStarRate* star : gameObject()->GetComponentsInChildren<WeaponStarRate>(true))
            _rates.emplace_back(star);
    if (!_rateType)
        _rateType = gameObject()->GetComponentInChildren<engine::ui::UILabel>(true);
    if (value == 0.0f) {
        gameObject()->SetActive(false);
        return;
    }
    gameObject()->SetActive(true);
    for (size_t i = 0; i < _rates.size(); ++i) {
        WeaponStarRate* star = _rates[i].Get();
        if (!star)
            continue;
        star->gameObject()->SetActive(true);
        star->SetStar(static_cast<float>(i) < value);
    }
}

void WeaponsStarsPanel::OnCloned(const engine::CloneMap& map) {
    for (auto& star : _rates)
        RemapRef(star, map);
    RemapRef(_rateType, map);
}

// Reposition comes after all rows are set, because a rating of 0 hides its row and the layout has
// to follow.
void WeaponStarsTable::SetWeaponRate(float damage, float fireRate, float accuracy, float range) {
    const std::pair<WeaponsStarsPanel*, float> rows[] = {{_damagePanel.Get(), damage},
                                                         {_fireratePanel.Get(), fireRate},
                                                         {_accuracyPanel.Get(), accuracy},
                                                         {_rangePanel.Get(), range}};
    for (const auto& [row, value] : rows)
        if (row)
            row->SetStars(value);
    if (engine::ui::UIGrid* grid = _grid.Get())
        grid->Reposition();
}

void WeaponStarsTable::OnCloned(const engine::CloneMap& map) {
    RemapRef(_damagePanel, map);
    RemapRef(_fireratePanel, map);
    RemapRef(_accuracyPanel, map);
    RemapRef(_rangePanel, map);
    RemapRef(_grid, map);
}

}  // namespace Old

// [SECTION] Templates

namespace {

namespace W = TemplateWidgets;
constexpr int kStars = 5;

// Builds a row of one caption and kStars stars spaced 26 apart, at 0, 26, 52, 78 and 104.
Old::WeaponsStarsPanel* StarRow(engine::GameObject* grid, const char* name, const char* term) {
    engine::GameObject* go = W::Child(grid, name, glm::vec3(0.0f));
    auto* row = go->AddComponent<Old::WeaponsStarsPanel>();
    row->_rateType = W::Term(go, "Type", {-120, 0, 0}, 140, 20, term)
                         ->gameObject()
                         ->GetComponent<engine::ui::UILabel>();
    for (int i = 0; i < kStars; ++i) {
        engine::ui::UISprite* off =
            W::Sprite(go, ("Star" + std::to_string(i)).c_str(), {static_cast<float>(i * 26), 0, 0},
                      24, 24, "StarOff");
        // The star component sits on the unlit sprite and the lit one is its child; SetStar's
        // lookup relies on that order.
        auto* star = off->gameObject()->AddComponent<Old::WeaponStarRate>();
        W::Sprite(off->gameObject(), "Lit", glm::vec3(0.0f), 24, 24, "StarOn")->SetDepth(1);
        row->_rates.emplace_back(star);
    }
    return row;
}

std::vector<engine::Ref<engine::ui::UILabel>> Column(engine::GameObject* column, const char* name,
                                                     float y) {
    std::vector<engine::Ref<engine::ui::UILabel>> labels;
    labels.emplace_back(W::Label(column, name, {0, y, 0}, 120, 24));
    return labels;
}

}  // namespace

Old::WeaponStarsTable* Old::BuildWeaponStarsTable(engine::GameObject* parent, const char* name,
                                                  float x, float y) {
    engine::GameObject* go = W::Child(parent, name, {x, y, 0});
    auto* table = go->AddComponent<Old::WeaponStarsTable>();
    auto* grid = go->AddComponent<engine::ui::UIGrid>();
    grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    // StarRow puts each row at the origin, so it is this spacing of 28 that keeps the rows apart.
    grid->cellHeight = 28.0f;
    table->_grid = grid;
    table->_damagePanel = StarRow(go, "Damage", "Weapon/damage");
    table->_fireratePanel = StarRow(go, "FireRate", "Weapon/firerate");
    table->_accuracyPanel = StarRow(go, "Accuracy", "Weapon/accuracy");
    table->_rangePanel = StarRow(go, "Range", "Weapon/range");
    return table;
}

// The reward columns stay without figures until SetData is called; the panel sets the state and
// the clock itself.
PremiumPanel* BuildPremiumPanel(engine::GameObject* parent, float x, float y) {
    engine::GameObject* go = W::Child(parent, "PremiumPanel", {x, y, 0});
    auto* panel = go->AddComponent<PremiumPanel>();
    auto* state = go->AddComponent<PremiumStateController>();
    panel->_stateController = state;
    panel->_premiumTimerWidgetLabel = W::Label(go, "Clock", {-180, 0, 0}, 160, 28);
    // The columns of a battle's rewards without and with premium.
    engine::ui::UISprite* plain =
        W::Sprite(go, "NoPremiumColumn", {0, 0, 0}, 120, 60, "ColumnBack");
    engine::ui::UISprite* premium =
        W::Sprite(go, "PremiumColumn", {130, 0, 0}, 120, 60, "ColumnBackPremium");
    state->_nonPremiumWidget = plain;
    state->_premiumWidget = premium;
    state->_noPremExpLabels = Column(plain->gameObject(), "Exp", 14);
    state->_noPremiumMoneyLabels = Column(plain->gameObject(), "Money", -14);
    state->_premExpLabels = Column(premium->gameObject(), "Exp", 14);
    state->_premMoneyLabels = Column(premium->gameObject(), "Money", -14);
    // Both captions share one spot, and ChangePremiumState keeps just one of them active.
    state->_nonPremiumState =
        W::Term(go, "NoPremium", {-180, 30, 0}, 200, 22, "Bank/txtNoPremium")->gameObject();
    state->_premiumState =
        W::Term(go, "HavePremium", {-180, 30, 0}, 200, 22, "Bank/txtPremiumActive")->gameObject();
    engine::ui::UIButton* extend = W::Button(go, "BtnExtend", {290, 0, 0}, 160, 70, "BtnGreenBuy",
                                             panel, &PremiumPanel::OnPremiumExtend);
    W::Caption(extend)->SetTerm("Bank/btnExtendPremium");
    return panel;
}

ReclaimPanel* BuildReclaimPanel(engine::GameObject* parent, float x, float y) {
    engine::GameObject* go = W::Child(parent, "ReclaimPanel", {x, y, 0});
    auto* panel = go->AddComponent<ReclaimPanel>();
    engine::GameObject* picture = W::Child(go, "Picture", {-220, 0, 0});
    panel->_icon = picture->AddComponent<engine::ui::UITexture>();
    panel->_icon->SetDimensions(90, 90);
    panel->_nameLoc = W::Term(go, "Name", {0, 20, 0}, 300, 24, "");
    panel->_priceIcon = W::Sprite(go, "PriceIcon", {-40, -20, 0}, 30, 30, "IconContrabucks");
    panel->_priceLabel = W::Label(go, "Price", {40, -20, 0}, 120, 24);
    engine::GameObject* badge =
        W::Sprite(go, "Discount", {200, 20, 0}, 80, 40, "BadgeBack")->gameObject();
    panel->_discountLabel = W::Label(badge, "Value", glm::vec3(0.0f), 70, 22);
    // The badge is the parent of the discount label, so hiding _discountBack hides the value with
    // it.
    panel->_discountBack = badge;
    return panel;
}

}  // namespace GameUI
