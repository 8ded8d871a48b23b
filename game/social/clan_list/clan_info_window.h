#pragma once
// One clan's details as the web API gives them, on two tabs (the clan's
// texts and entry rules; its members by trophies), with the button that
// asks to enter it; and the action popup on one entrance request, whose
// closing result the requests tab of the player's own clan acts on.

#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/social/clan.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"
#include "game/ui/user_action_popup.h"

namespace engine::ui {
class UIButton;
class UIGrid;
class UILabel;
class UILocalize;
class UIScrollView;
}  // namespace engine::ui

namespace GameUI::Clans {

namespace Info {

class ClanInfoTab : public TabView {
public:
    ClanInfoTab() = default;
    ClanInfoTab(const ClanInfoTab&) = default;

    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILabel> _membersCountLabel;
    engine::Ref<engine::ui::UILabel> _descLabel;
    engine::Ref<engine::ui::UILabel> _minLevelLabel;
    engine::Ref<engine::ui::UILabel> _minTropiesLevel;
    engine::Ref<engine::ui::UILocalize> _accessTypeLocLabel;

    void Fill(const Clan& clan);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

namespace Tabs::Members {

// A member of another clan: no online state and no actions.
class ClanInfoMemberItemView : public engine::Component {
public:
    ClanInfoMemberItemView() = default;
    ClanInfoMemberItemView(const ClanInfoMemberItemView&) = default;

    engine::Ref<engine::ui::UILabel> _placeLabel;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILocalize> _accessLevelLocLabel;
    engine::Ref<engine::ui::UILabel> _levelLabel;
    engine::Ref<engine::ui::UILabel> _trophiesLabel;

    void Fill(const ClansLogic::ClanMember& member);
    void SetPlaceLabel(int32_t place);
    int32_t Trophies() const { return _trophies; }
    int32_t UserID() const { return _userId; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    int32_t _trophies = 0;
    int32_t _userId = 0;
};

}  // namespace Tabs::Members

class ClanMembersTab : public TabView {
public:
    ClanMembersTab() = default;
    ClanMembersTab(const ClanMembersTab&) = default;

    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UIScrollView> _scrollView;

    // None hides every row.
    void Fill(const ClanExtended::Members* members);
    // The shown rows in their order on the grid.
    std::vector<Tabs::Members::ClanInfoMemberItemView*> Rows() const;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace Info

class ClanInfoWindow : public TabsWindowBase {
public:
    ClanInfoWindow() = default;
    ClanInfoWindow(const ClanInfoWindow& other);

    engine::Ref<Info::ClanInfoTab> _infoTab;
    engine::Ref<Info::ClanMembersTab> _membersTab;
    engine::Ref<engine::ui::UILabel> _clanTropiesCountLabel;
    engine::Ref<engine::ui::UIButton> _applyBtn;

    void Init(std::shared_ptr<Clan> clan);
    void Fill(std::shared_ptr<ClanExtended> info);
    void OnClanInfoGot(std::shared_ptr<ClanExtended> info);
    void UpdateApplyBtnState();
    void OnEnterTheClanBtnClicked();

    const std::shared_ptr<Clan>& HeldClan() const { return _clan; }
    const std::shared_ptr<ClanExtended>& LoadedClan() const { return _info; }
    bool AlreadySentRequest() const { return _alreadySentRequest; }
    bool IsLoading() const { return _isClanInfoGettingInProgress; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<Clan> _clan;
    std::shared_ptr<ClanExtended> _info;
    bool _isClanInfoGettingInProgress = false;
    bool _alreadySentRequest = false;
    bool _showDefaultTab = false;
    engine::Subscriptions _profileClan;
};

}  // namespace GameUI::Clans
