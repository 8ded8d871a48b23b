#pragma once
// The forms that make and change a clan: the creation window (at the
// configured price), the settings tab of the clan window (entry rules the
// owner moves, saved when the tab is left; the change buttons; leaving),
// the popup that changes the name and tag (at a price) or the description,
// and the marker beside a field that tells why its value was refused.
// The web API checks every change again and decides.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/foundation/configuration.h"
#include "game/foundation/shop_cost.h"
#include "game/social/clan.h"
#include "game/social/clan_enums.h"
#include "game/ui/popup_info.h"
#include "game/ui/tab_view.h"
#include "game/ui/ui_hover.h"
#include "game/ui/window_base.h"

namespace engine::ui {
class UIButton;
class UIInput;
class UILabel;
class UILocalize;
}  // namespace engine::ui

namespace GameUI::Additional {

class PriceView;
class ValueSelectorWithButtons;

class ClanActionErrorHover : public UIHover {
public:
    ClanActionErrorHover() = default;
    ClanActionErrorHover(const ClanActionErrorHover&) = default;

    engine::Ref<engine::ui::UILabel> _textLabel;

    void Fill(const std::string& msgText);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class ClanActionErrorHoverCtrl : public UIHoverController {
public:
    ClanActionErrorHoverCtrl() = default;
    ClanActionErrorHoverCtrl(const ClanActionErrorHoverCtrl&) = default;

    using UIHoverController::ShowHover;
    // The marker with the state's text, its tooltip open.
    void ShowHover(ClansLogic::ClanRequestState rState);
    void TotalHideHover();
    // The marker is shown (the tooltip may be closed) with this state.
    bool IsShownWith(ClansLogic::ClanRequestState rState) const {
        return gameObject()->activeSelf() && _shown == rState;
    }

private:
    std::optional<ClansLogic::ClanRequestState> _shown;
};

// The configured price as the price views show it; none without one.
std::optional<ShopCost> ClanPrice(const std::optional<Configuration::JSON_ClanActionCost>& cost);

}  // namespace GameUI::Additional

namespace GameUI {

class ClanChangeNameTagDescPopup : public PopupInfo {
public:
    static constexpr const char* NAME_OR_TAG_HAS_BEEN_CHANGED = "NAME_OR_TAG_HAS_BEEN_CHANGED";
    static constexpr const char* DESC_HAS_BEEN_CHANGED = "DESC_HAS_BEEN_CHANGED";

    ClanChangeNameTagDescPopup() = default;
    ClanChangeNameTagDescPopup(const ClanChangeNameTagDescPopup&) = default;

    engine::Ref<engine::GameObject> _nameTagPanelGO;
    engine::Ref<engine::GameObject> _descPanelGO;
    engine::Ref<engine::ui::UIInput> _nameInput;
    engine::Ref<engine::ui::UIInput> _tagInput;
    engine::Ref<engine::ui::UIInput> _descInput;
    engine::Ref<Additional::PriceView> _changeNameTagBtn;
    engine::Ref<Additional::ClanActionErrorHoverCtrl> _nameErrorPanel;
    engine::Ref<Additional::ClanActionErrorHoverCtrl> _tagErrorPanel;
    engine::Ref<Additional::ClanActionErrorHoverCtrl> _descErrorPanel;
    engine::Ref<engine::ui::UIButton> _changeDescBtn;

    void Fill(std::shared_ptr<Clan> clan, bool changeNameAndTag);
    void OnChangeNameTagBtnClicked();
    void OnNameTagChangingDone(ClansLogic::ClanRequestState rState);
    void OnChangeDescBtnClicked();
    void OnDescChangingDone(ClansLogic::ClanRequestState rState);
    void OnCloseBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    // The name marker for 4 to 6, the tag marker for 7 to 9; false otherwise.
    bool ShowNameOrTagError(ClansLogic::ClanRequestState rState);

    std::shared_ptr<Clan> _clan;
    bool _changeNameOrTag = false;
};

namespace Clans {

class ClanCreateWindow : public SimpleWindowBase {
public:
    ClanCreateWindow() = default;
    ClanCreateWindow(const ClanCreateWindow& other);

    engine::Ref<engine::ui::UIInput> _nameInput;
    engine::Ref<engine::ui::UIInput> _tagInput;
    engine::Ref<engine::ui::UIInput> _descInput;
    engine::Ref<Additional::PriceView> _buyBtnView;
    engine::Ref<Additional::ClanActionErrorHoverCtrl> _nameErrorPanel;
    engine::Ref<Additional::ClanActionErrorHoverCtrl> _tagErrorPanel;
    engine::Ref<Additional::ClanActionErrorHoverCtrl> _descErrorPanel;

    void Fill();
    void OnBuyBtnClicked();
    void ShowErrors(ClansLogic::ClanRequestState rState);
    void OnClanCreationDone(std::shared_ptr<ClanExtended> clan,
                            ClansLogic::ClanRequestState rState);
    void LocalUser_OnClanHasBeenSetEvent();

    bool IsCreationInProgress() const { return _isCreationInProgress; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool _isCreationInProgress = false;
    bool _requestHasBeenAccepted = false;
    engine::Subscription _clanSet;
};

namespace Tabs {

class ClanSettingsTab : public TabView {
public:
    ClanSettingsTab() = default;
    ClanSettingsTab(const ClanSettingsTab& other);

    engine::Ref<engine::ui::UILabel> _clanNameLabel;
    engine::Ref<engine::ui::UILabel> _clanMembersProgressLabel;
    engine::Ref<engine::ui::UILabel> _clanDescLabel;
    engine::Ref<engine::ui::UILabel> _clanTrophiesCountLabel;
    engine::Ref<engine::GameObject> _changeNameTagBtnGO;
    engine::Ref<engine::GameObject> _changeDescBtnGO;
    engine::Ref<engine::GameObject> _allChangesSavesAutoLabelGO;
    engine::Ref<engine::ui::UILocalize> _clanAccessLvlLocLabel;
    engine::Ref<Additional::ValueSelectorWithButtons> _minLevelSelector;
    engine::Ref<Additional::ValueSelectorWithButtons> _minTropiesSelector;
    engine::Ref<Additional::ValueSelectorWithButtons> _clanAccessSelector;
    int32_t _minLevelSelectorStep = 1;
    int32_t _minTropiesSelectorStep = 50;
    int32_t _minLevelSelectorMaxValue = 1000;
    int32_t _minTropiesSelectorMaxValue = 500000;

    void Fill(std::shared_ptr<Clan> clan);
    void UpdateChangeClanInfoButtonsStates(const ClansLogic::ClanMember* m);
    void UpdateClanMemberAndTropiesCount();
    void SendNewClanAccessOnServer();
    void ClanAccessSelector_OnValueChangedEvent(int32_t newValue);
    static std::string GetTextForMinLvlSelector(int32_t index);
    static std::string GetTextForMinTropiesSelector(int32_t index);
    void OnChangeNameBtnClicked();
    void OnChangeDescBtnClicked();
    void OnLeaveClanBtnClicked();

    const std::shared_ptr<Clan>& HeldClan() const { return _clan; }

protected:
    // Shown by a tab switch, or by the window opening on this tab; left by
    // either, once.
    void OnContentEnabled() override { Enter(); }
    void OnContentDisabled() override { Leave(); }
    void OnEnable() override;
    void OnDisable() override { Leave(); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Enter();
    void Leave();
    void OpenChangePopup(bool nameAndTag, const char* changedResult);

    std::shared_ptr<Clan> _clan;
    engine::Subscriptions _clanEvents;
    bool _entered = false;
};

}  // namespace Tabs
}  // namespace Clans
}  // namespace GameUI
