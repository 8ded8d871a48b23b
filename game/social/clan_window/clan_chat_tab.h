#pragma once
// The clan chat tab: one list, sorted by time, of the clan's chat lines,
// member events (joined, left, removed) and open blueprint requests, built
// from the player's clan model and kept up by the clan session's events
// while the tab shows. It sends the player's lines (which come back through
// the clan server like everybody's) and asks and donates blueprints.
//
// Entry views are pooled under the table: hidden views are reused before a
// template is cloned, and a kind never holds more than MAX_VIEWS_PER_KIND
// shown views: past that the oldest is taken for the newest.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/profile/timer_panel.h"
#include "game/social/clan.h"
#include "game/ui/gui_helper.h"
#include "game/ui/tab_view.h"

namespace engine::ui {
class BoxCollider2D;
class UIButton;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UIPanel;
class UIProgressBar;
class UIScrollView;
class UISprite;
class UITable;
class UITexture;
class UIWidget;
}  // namespace engine::ui

namespace GameUI::Clans {

// The countdown of the player's wait before the next blueprint request. It
// knows its clan by the clan's id, so a fresh model of the same clan keeps
// driving it.
class BlueprintRequestsTimerPanel final : public Additional::TimerPanel {
public:
    BlueprintRequestsTimerPanel() = default;
    BlueprintRequestsTimerPanel(const BlueprintRequestsTimerPanel&) = default;

    void UpdateTimer() override;

protected:
    void DurationManager_OnTick(const Item& item) override;
    void DurationManager_OnEnd(const Item& item) override;

private:
    bool IsMine(const Item& item) const;
};

}  // namespace GameUI::Clans

namespace GameUI::Clans::Tabs {

// The base of every chat entry: its time is the list's sort key.
class BaseClanEventView : public engine::Component {
public:
    BaseClanEventView() = default;
    BaseClanEventView(const BaseClanEventView&) = default;
    virtual int64_t EventTime() const = 0;
};

class ChatMessage final : public BaseClanEventView {
public:
    static constexpr const char* LOCAL_USER_BG = "YellowChatBg";
    static constexpr const char* OTHER_USER_BG = "BtnGreyMoodModesInactive";

    ChatMessage() = default;
    ChatMessage(const ChatMessage&) = default;

    engine::Ref<engine::ui::UIWidget> _mainWidget;
    engine::Ref<engine::ui::UISprite> _msgBackgroundSprite;
    engine::Ref<engine::ui::UISprite> _userStatusMarkerSprite;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILabel> _msgLabel;
    engine::Ref<engine::ui::BoxCollider2D> _collider;
    glm::vec4 _friendNameColor{1.0f};
    glm::vec4 _localUserNameColor{1.0f, 0.85f, 0.2f, 1.0f};
    engine::Ref<engine::ui::UILocalize> _timeLoc;
    engine::Ref<engine::ui::UILocalizeParams> _timeLocParams;
    int32_t _topOffset = 0;
    int32_t _onlineMarkerMargin = -40;
    int32_t _msgBackgroundMargin = -30;

    void Fill(const std::shared_ptr<ClansLogic::ClanChatMessage>& msg,
              const ClanExtended::MemberPtr& sender);
    void UpdateSenderState();
    void SetTime(int64_t msgTime);
    void Rescale();

    const std::shared_ptr<ClansLogic::ClanChatMessage>& MsgData() const { return _msg; }
    const ClanExtended::MemberPtr& Sender() const { return _sender; }
    int64_t EventTime() const override { return _msg ? _msg->MessageTime : 0; }

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<ClansLogic::ClanChatMessage> _msg;
    ClanExtended::MemberPtr _sender;
};

class AddOrRemoveMemberMsg : public BaseClanEventView {
public:
    AddOrRemoveMemberMsg() = default;
    AddOrRemoveMemberMsg(const AddOrRemoveMemberMsg&) = default;

    engine::Ref<engine::ui::UISprite> _backgroundSprite;
    engine::Ref<engine::ui::UILocalize> _msgLocLabel;
    engine::Ref<engine::ui::UILocalizeParams> _msgParams;
    engine::Ref<engine::ui::UILabel> _msgLabel;

    // A second name makes it the removal text: name1 removed name2.
    void Fill(bool isEntrance, const std::string& name1, const std::optional<std::string>& name2,
              int64_t eventTime);
    int64_t EventTime() const override { return _eventTime; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    int64_t _eventTime = 0;
};

class MemberAddedMsg final : public AddOrRemoveMemberMsg {
public:
    void Fill(const std::string& memberName, int64_t eventTime) {
        AddOrRemoveMemberMsg::Fill(true, memberName, std::nullopt, eventTime);
    }
};

class MemberLeftMsg final : public AddOrRemoveMemberMsg {
public:
    void Fill(const std::string& memberName, int64_t eventTime) {
        AddOrRemoveMemberMsg::Fill(false, memberName, std::nullopt, eventTime);
    }
};

class MemberHasBeenRemoved final : public AddOrRemoveMemberMsg {
public:
    void Fill(const std::optional<std::string>& removerName, const std::string& removedMemberName,
              int64_t eventTime) {
        AddOrRemoveMemberMsg::Fill(false, removerName.value_or(std::string()), removedMemberName,
                                   eventTime);
    }
};

// One open blueprint request with its progress and the donate button.
class BlueprintsExchangeItem final : public BaseClanEventView, public GUIHelper::IGUIListItem {
public:
    using ShareHandler = std::function<void(BlueprintsExchangeItem*)>;

    BlueprintsExchangeItem() = default;
    // A copy starts unsubscribed, showing nothing.
    BlueprintsExchangeItem(const BlueprintsExchangeItem& other);

    engine::Ref<engine::ui::UISprite> _backgroundSprite;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILabel> _bpItemNameLabel;
    engine::Ref<engine::ui::UILocalize> _bpItemLocNameLabel;
    engine::Ref<engine::ui::UITexture> _bpTexture;
    engine::Ref<engine::ui::UILocalize> _progressTextLocLabel;
    engine::Ref<engine::ui::UILocalizeParams> _progressTextParams;
    engine::Ref<engine::ui::UILabel> _progressBarText;
    engine::Ref<engine::ui::UIProgressBar> _progressBar;
    engine::Ref<engine::GameObject> _shareBtnGO;
    engine::Ref<engine::GameObject> _shareDisabledPanelGO;

    void Fill(const ClanExtended::BlueprintRequestPtr& r, const ClanExtended::MemberPtr& member);
    void InitCallbacks(ShareHandler handler) { _shareBtnClickedHandler = std::move(handler); }
    void Subscribe();
    void Unsubscribe();
    void UpdateLocalUserBPCount(const Blueprint* bp);
    void OnShareBtnClicked();

    const ClanExtended::BlueprintRequestPtr& Request() const { return _request; }
    const ClanExtended::MemberPtr& MemberMadeRequest() const { return _member; }
    bool CanDonate() const { return _canDonate; }

    int32_t ModelID() const override { return _request ? _request->UserID : -1; }
    void Refill() override { Fill(_request, _member); }
    void Clean() override;
    int64_t EventTime() const override { return _request ? _request->RequestTime : 0; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    ClanExtended::BlueprintRequestPtr _request;
    ClanExtended::MemberPtr _member;
    engine::Subscription _countSub;
    ShareHandler _shareBtnClickedHandler;
    bool _canDonate = false;
};

class ClanChatTab final
    : public TabView,
      public GUIHelper::IScrollListController<BlueprintsExchangeItem,
                                              ClanExtended::BlueprintRequestPtr> {
public:
    static constexpr size_t MAX_VIEWS_PER_KIND = ClanExtended::MAX_FEED_ENTRIES;
    static constexpr const char* KEYBOARD_PLACEHOLDER = "Write your message...";

    ClanChatTab() = default;
    // A copy starts unsubscribed and empty.
    ClanChatTab(const ClanChatTab& other);

    engine::Ref<engine::ui::UITable> _table;
    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::ui::UIPanel> _scrollViewPanel;
    engine::Ref<engine::ui::UIButton> _writeMsgBtn;
    engine::Ref<engine::GameObject> _bpRequestBtnGO;
    engine::Ref<engine::GameObject> _bpRequestInactivePanelGO;
    engine::Ref<Clans::BlueprintRequestsTimerPanel> _bpRequestTimer;
    float _newMsgAutoScrollStrength = 15.0f;
    engine::Ref<engine::ui::UIWidget> _bottomChatThresholdBounds;
    int32_t _maxVisibleItemsInScrollView = 2;

    // [SECTION] Filling.
    void Fill(const std::shared_ptr<ClanExtended>& clan, bool resetScrollPos);
    void Clean();
    void Reposition();
    const std::shared_ptr<ClanExtended>& HeldClan() const { return _clan; }

    // [SECTION] Scrolling.
    void ScrollToBottomItem(engine::GameObject* addedItem, bool isLocalUserItem, bool restrict,
                            bool force);
    bool DoesBottomsMatches(engine::GameObject* addedItem, float yOffset);
    engine::GameObject* GetPrevActiveTransform(engine::GameObject* addedItem);
    static int CustomSort(const engine::Transform* t1, const engine::Transform* t2);

    // [SECTION] Writing.
    void OnWriteMsgBtnClicked();
    void ProcessMsgAndSend(const std::string& text);

    // [SECTION] Blueprints.
    void SetBlueprintRequestPanelState(bool active);
    void OnAskBPBtnClicked();
    void OnBPHasBeenChosen(const std::shared_ptr<Blueprint>& bp);
    void OnShareBlueprintsBtnClicked(BlueprintsExchangeItem* requestItem);
    void OnBlueprintTimerFinished() { SetBlueprintRequestPanelState(true); }
    void PrepareBlueprintRequestItem(const ClanExtended::BlueprintRequestPtr& r,
                                     BlueprintsExchangeItem* newComp);
    void RemoveScrollViewBPItem(BlueprintsExchangeItem* item);
    bool CompareItems(BlueprintsExchangeItem* v,
                      const ClanExtended::BlueprintRequestPtr& m) override;
    void AddSingleViewItem(const ClanExtended::BlueprintRequestPtr& m) override;

    const std::map<int32_t, engine::Ref<BlueprintsExchangeItem>>& BlueprintViews() const {
        return _bpScrollItems;
    }

protected:
    void OnContentEnabled() override;
    void OnContentDisabled() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Subscribe();
    bool AskButtonAvailable() const;
    void SyncBlueprintRequests();
    void AddMessageViewToDict(ChatMessage* newMsgView);
    void UpdateSenderStatusInMsgView(const ClanExtended::MemberPtr& sender);
    void OnMessageReceived(const std::shared_ptr<ClansLogic::ClanChatMessage>& msg);
    template <class T>
    void AddMemberEvent(const std::string& name1, const std::optional<std::string>& name2,
                        bool isEntrance, int32_t releaseRequestOf);
    void OnBlueprintRequested(const ClanExtended::BlueprintRequestPtr& r);
    void OnBlueprintDonated(const ClanExtended::BlueprintRequestPtr& r);
    void ReleaseRequestViewOf(int32_t userId);
    // A hidden view of the kind, else the oldest shown one once the kind is
    // at its cap, else a clone of the kind's first view; null without any.
    template <class T>
    T* TakeView();
    void PlaceLast(engine::Component* view);

    std::shared_ptr<ClanExtended> _clan;
    std::map<int32_t, engine::Ref<BlueprintsExchangeItem>> _bpScrollItems;
    std::map<int32_t, std::vector<engine::Ref<ChatMessage>>> _messagesItems;
    engine::Subscriptions _events;
};

}  // namespace GameUI::Clans::Tabs
