#pragma once
// The windows through which a player finds a clan: the top list of clans by
// trophies (with the search and create buttons), the search by text, and
// the rows both show. A row's enter button shows exactly when the player may
// enter that clan; entering goes through ClanManagerWrapper.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/social/clan.h"
#include "game/ui/window_base.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class UIButton;
class UIGrid;
class UIInput;
class UILabel;
class UILocalize;
class UIScrollView;
}  // namespace engine::ui

namespace GameUI::Clans {

class ClanItemView : public engine::Component {
public:
    using Handler = std::function<void(ClanItemView*)>;

    ClanItemView() = default;
    ClanItemView(const ClanItemView&) = default;

    engine::Ref<engine::ui::UILabel> _placeLabel;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILabel> _trophiesCountLabel;
    engine::Ref<engine::ui::UILabel> _membersCountLabel;
    engine::Ref<engine::GameObject> _sendRequestBtnGO;

    void Fill(int32_t place, std::shared_ptr<Clan> clan, Handler onItemClicked,
              Handler onSendRequestBtnClickedHandler);
    void OnItemClicked();
    void OnSendRequestBtnClicked();
    const std::shared_ptr<Clan>& ClanModel() const { return _clan; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<Clan> _clan;
    Handler _onSendRequestBtnClickedHandler;
    Handler _onItemClickedHandler;
};

// The rows under `grid`, sorted by trophies from most to fewest, places
// from 1; surplus rows hidden; then the grid laid out and the scroll reset.
void FillClanRows(engine::ui::UIGrid* grid, engine::ui::UIScrollView* scroll,
                  std::vector<std::shared_ptr<Clan>> clans, const ClanItemView::Handler& onItem,
                  const ClanItemView::Handler& onSend);

// Shows the clan info window for the clan.
void ShowClanInfo(const std::shared_ptr<Clan>& clan);

class ClanTopListWindow : public SimpleWindowBase {
public:
    ClanTopListWindow() = default;
    ClanTopListWindow(const ClanTopListWindow& other);

    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UIButton> _createClanBtn;

    void FillClans(const std::optional<std::vector<std::shared_ptr<Clan>>>& clans);
    void OnItemClicked(ClanItemView* item);
    void OnSendRequestBtnClicked(ClanItemView* item);
    void OnSearchBtnClicked();
    void OnCreateClanBtnClicked();
    void LocalUser_OnClanHasBeenSetEvent();

    bool IsClansListGetting() const { return _isClansListGetting; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool _isClansListGetting = false;
    bool _requestHasBeenAccepted = false;
    engine::Subscription _clanSet;
};

class ClanSearchWindow : public SimpleWindowBase {
public:
    ClanSearchWindow() = default;
    ClanSearchWindow(const ClanSearchWindow&) = default;

    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UIInput> _input;
    engine::Ref<engine::GameObject> _activeState;
    engine::Ref<engine::GameObject> _inactiveState;
    engine::Ref<engine::ui::UILocalize> _msgLocLabel;

    void Clean();
    void SetState(bool active);
    void FillClans(const std::optional<std::vector<std::shared_ptr<ClanExtended>>>& clans);
    void OnSearchBtnClicked();
    void OnClearInputBtnClicked();
    void OnItemOptionBtnClicked(ClanItemView* item);
    void OnSendRequestBtnClicked(ClanItemView* item);

    bool IsSearching() const { return _isClansManagerIniting; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool _isClansManagerIniting = false;
};

// Opens the home window, then the clan window, which shows the player's clan.
void ShowOwnClanWindow();

}  // namespace GameUI::Clans
