// [SECTION] countdown
// [SECTION] entries        chat line, member event, blueprint request
// [SECTION] tab            filling, live events, scrolling, writing
// [SECTION] blueprints     the ask button, asking, donating, request views

#include "game/social/clan_window/clan_chat_tab.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/configuration.h"
#include "game/foundation/time_utils.h"
#include "game/foundation/unix_time.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "game/social/clan_network_manager.h"
#include "game/social/clan_window/clan_ask_blueprints_popup.h"
#include "game/social/clans_ajax_manager.h"
#include "game/ui/native_keyboard.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"

namespace GameUI::Clans {

namespace {

// Leaves an object alone when it already has the wanted state, so a repeated refresh does not
// switch it again. Null is accepted.
void SetActiveIfDiffers(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

// The online marker of a member: online and fighting show, offline hides.
void ShowStatus(engine::ui::UISprite* marker, const ClansLogic::ClanMember& member) {
    if (!marker)
        return;
    const UserStatus status = member.Status();
    if (status == UserStatus::Online || status == UserStatus::Fighting) {
        marker->SetSpriteName(status == UserStatus::Online ? "BgOnlineMark" : "BgGreenMark");
        SetActiveIfDiffers(marker->gameObject(), true);
    } else {
        SetActiveIfDiffers(marker->gameObject(), false);
    }
}

}  // namespace

// [SECTION] countdown

bool BlueprintRequestsTimerPanel::IsMine(const Item& item) const {
    // By the clan's id: a fresh model of the same clan counts.
    const auto* sender = dynamic_cast<const Clan*>(item.get());
    // A dynamic_cast of a null pointer gives null, so a panel without an item, or an item that is
    // no clan, ends in false.
    const auto* mine = dynamic_cast<const Clan*>(_item.get());
    return sender && mine && sender->ClanID == mine->ClanID;
}

// Runs on each tick of the panel's clan and also when the tab switches the ask button off. Without
// a duration the text stays as it is.
void BlueprintRequestsTimerPanel::UpdateTimer() {
    const auto* clan = dynamic_cast<const ClanExtended*>(_item.get());
    const auto duration = clan ? clan->GetDuration() : nullptr;
    if (!duration || !_timerParams)
        return;
    _timerParams->SetParameterValue("TIME",
                                    TimeUtils::GetStockTimeTranslationStr(duration->TotalSec()));
}

void BlueprintRequestsTimerPanel::DurationManager_OnTick(const Item& item) {
    if (IsMine(item))
        UpdateTimer();
}

void BlueprintRequestsTimerPanel::DurationManager_OnEnd(const Item& item) {
    // The item is checked first, so the end of another clan's timer does not run the handler that
    // the tab installed in Fill.
    if (IsMine(item) && _onEndHandler)
        _onEndHandler();
}

}  // namespace GameUI::Clans

namespace GameUI::Clans::Tabs {

// [SECTION] entries

void ChatMessage::Fill(const std::shared_ptr<ClansLogic::ClanChatMessage>& msg,
                       const ClanExtended::MemberPtr& sender) {
    // Both are kept for later calls: OnEnable reads the message time again, UpdateSenderState
    // reads the member, and the tab finds the sender's id through the message when it recycles
    // this view.
    _msg = msg;
    _sender = sender;
    if (!msg)
        return;
    // Names and lines are other players' text: the labels draw them as
    // written, markup included (their encoding is off in the template).
    if (auto* name = _nameLabel.Get()) {
        name->SetText(msg->SenderName);
        name->SetColor(msg->SenderID == LocalUser::UserID() ? _localUserNameColor
                                                            : _friendNameColor);
    }
    if (auto* text = _msgLabel.Get())
        text->SetText(msg->MessageText);
    if (auto* back = _msgBackgroundSprite.Get())
        back->SetSpriteName(msg->SenderID == LocalUser::UserID() ? LOCAL_USER_BG : OTHER_USER_BG);
    UpdateSenderState();
    SetTime(msg->MessageTime);
    // Comes last because the height is measured from the label that has just received its text.
    Rescale();
}

void ChatMessage::UpdateSenderState() {
    if (_sender)
        ShowStatus(_userStatusMarkerSprite.Get(), *_sender);
}

void ChatMessage::SetTime(int64_t msgTime) {
    // The age is kept from going below zero: a message stamped 3 seconds ahead of the local clock
    // counts as 0 seconds old.
    if (auto* loc = _timeLoc.Get())
        TimeUtils::SetTimeAgoLocalization(std::max<int64_t>(0, UnixTime::CurrentTime() - msgTime),
                                          loc, _timeLocParams.Get());
}

void ChatMessage::Rescale() {
    auto* text = _msgLabel.Get();
    if (!text)
        return;
    // The text height drives the others. With a height of 40, a top offset of 10 and a background
    // margin of 4, the background becomes 46 high.
    const int32_t h = static_cast<int32_t>(
        engine::ui::UIMath::CalculateRelativeWidgetBounds(transform(), text->transform()).size().y);
    if (auto* back = _msgBackgroundSprite.Get())
        back->SetHeight(h + _topOffset - _msgBackgroundMargin);
    if (auto* marker = _userStatusMarkerSprite.Get())
        marker->SetHeight(h + _topOffset - _onlineMarkerMargin);
    // Measured only after the background and the marker have their new heights, so that the
    // collider and the frame take them in.
    const engine::Bounds bounds =
        engine::ui::UIMath::CalculateRelativeWidgetBounds(transform(), transform());
    if (auto* collider = _collider.Get()) {
        collider->offset = {bounds.center.x, bounds.center.y};
        collider->size = {bounds.size().x, bounds.size().y};
    }
    if (auto* frame = _mainWidget.Get())
        frame->SetHeight(static_cast<int32_t>(bounds.size().y));
}

void ChatMessage::OnEnable() {
    // The label shows an age, not a clock time, so it is worked out afresh whenever the view is
    // enabled.
    if (_msg)
        SetTime(_msg->MessageTime);
}

void ChatMessage::OnCloned(const engine::CloneMap& map) {
    RemapRef(_mainWidget, map);
    RemapRef(_msgBackgroundSprite, map);
    RemapRef(_userStatusMarkerSprite, map);
    RemapRef(_nameLabel, map);
    RemapRef(_msgLabel, map);
    RemapRef(_collider, map);
    RemapRef(_timeLoc, map);
    RemapRef(_timeLocParams, map);
}

// Shared by the join, leave and removal views. For a removal the live path passes the remover as
// the first name and the removed member as the second.
void AddOrRemoveMemberMsg::Fill(bool isEntrance, const std::string& name1,
                                const std::optional<std::string>& name2, int64_t eventTime) {
    _eventTime = eventTime;
    if (auto* back = _backgroundSprite.Get())
        back->SetSpriteName(isEntrance ? "BlueClanInviteBg" : "RedClanInviteBg");
    auto* loc = _msgLocLabel.Get();
    auto* params = _msgParams.Get();
    if (!loc || !params)
        return;
    params->SetParameterValue("NAME", name1, false);
    // The presence of a second name picks the exclusion text, whatever isEntrance says. An empty
    // string still counts as present.
    if (name2) {
        params->SetParameterValue("NAME2", *name2, false);
        loc->SetTerm("Gui/txtNameExcludesPlayer");
    } else {
        loc->SetTerm(isEntrance ? "Gui/txtNameJoinsTheClan" : "Gui/txtNameIsLeavingClan");
    }
    // Applied once at the end, when the term and its parameters are both in place.
    params->Apply();
}

void AddOrRemoveMemberMsg::OnCloned(const engine::CloneMap& map) {
    RemapRef(_backgroundSprite, map);
    RemapRef(_msgLocLabel, map);
    RemapRef(_msgParams, map);
    RemapRef(_msgLabel, map);
}

// Copies the widget references but not the request, member, share handler or count subscription. A
// view cloned from one in use thus starts unbound, which AddSingleViewItem relies on when it asks
// a new view for its request.
BlueprintsExchangeItem::BlueprintsExchangeItem(const BlueprintsExchangeItem& other)
    : BaseClanEventView(other),
      _backgroundSprite(other._backgroundSprite),
      _nameLocLabel(other._nameLocLabel),
      _nameLabel(other._nameLabel),
      _bpItemNameLabel(other._bpItemNameLabel),
      _bpItemLocNameLabel(other._bpItemLocNameLabel),
      _bpTexture(other._bpTexture),
      _progressTextLocLabel(other._progressTextLocLabel),
      _progressTextParams(other._progressTextParams),
      _progressBarText(other._progressBarText),
      _progressBar(other._progressBar),
      _shareBtnGO(other._shareBtnGO),
      _shareDisabledPanelGO(other._shareDisabledPanelGO) {}

void BlueprintsExchangeItem::Fill(const ClanExtended::BlueprintRequestPtr& r,
                                  const ClanExtended::MemberPtr& member) {
    // Subscribe does nothing while a subscription exists, so the one to a former request has to go
    // first. Filling again with the same request keeps it.
    if (_request != r)
        Unsubscribe();
    _request = r;
    _member = member;
    if (!r)
        return;
    Subscribe();
    const bool own = r->IsLocalUserRequest();
    if (auto* back = _backgroundSprite.Get())
        back->SetSpriteName(own ? "YellowChatBg" : "BlueChatBg");
    if (auto* loc = _nameLocLabel.Get()) {
        // Off for other members, whose label gets a plain name below instead of a localized term.
        loc->SetEnabled(own);
        if (own) {
            loc->SetTerm("Gui/txtYou");
            // The label may still hold a name that an earlier fill wrote directly, so the term is
            // applied again by hand.
            loc->OnLocalize();
        }
    }
    if (!own)
        if (auto* name = _nameLabel.Get())
            name->SetText(member ? member->Name : "null");
    const std::shared_ptr<Blueprint> bp = r->BlueprintModel();
    UpdateLocalUserBPCount(bp.get());
    if (const auto item = bp ? bp->ContainedItem() : nullptr) {
        if (auto* loc = _bpItemLocNameLabel.Get())
            loc->SetTerm(item->Name());
        if (auto* tex = _bpTexture.Get())
            tex->SetMainTexture(item->Ico());
    }
    if (auto* text = _progressBarText.Get())
        text->SetText(fmt::format("{}/{}", r->CurrentCount, r->MaxCount));
    // With 3 of 12 given the bar stands at 0.25. The test for a positive maximum avoids a division
    // by zero and shows an empty bar.
    if (auto* bar = _progressBar.Get())
        bar->Set(r->MaxCount > 0
                     ? static_cast<float>(r->CurrentCount) / static_cast<float>(r->MaxCount)
                     : 0.0f,
                 false);
    Inventory* inventory = Inventory::Instance();
    // Stays false without an inventory or without a record of the requested blueprint in it, and
    // then the share button is not offered.
    bool owned = false;
    if (inventory)
        for (const auto& b : inventory->Blueprints())
            owned = owned || (b && b->ID == r->BlueprintID());
    // All the conditions have to hold at once. With a donation limit of 5, a player who has given
    // 4 to this request may give one more, and at 5 the button goes. The catalogue's model must
    // also exist and show at least one copy.
    _canDonate = owned && !own &&
                 r->DonatedByLocalUser < Configuration::MaxBlueprintDonationCount() && bp &&
                 bp->CurrentCount() > 0 && !r->IsRequestDone();
    // Exactly one of the two objects is meant to show, so both follow the same flag.
    SetActiveIfDiffers(_shareBtnGO.Get(), _canDonate);
    SetActiveIfDiffers(_shareDisabledPanelGO.Get(), !_canDonate);
}

// Serves the full fill and the count event alike, so a change in the player's own stock rewrites
// this text without filling the whole view again.
void BlueprintsExchangeItem::UpdateLocalUserBPCount(const Blueprint* bp) {
    auto* params = _progressTextParams.Get();
    if (!bp || !params)
        return;
    if (auto* loc = _progressTextLocLabel.Get())
        loc->SetTerm("Gui/txtYouGotValue");
    params->SetParameterValue("value", std::to_string(bp->CurrentCount()), false);
    params->SetParameterValue(
        "value2", std::to_string(bp->BlueprintsNeededCountToNextNotBuyedUpgrade()), false);
    params->Apply();
}

void BlueprintsExchangeItem::Subscribe() {
    // At most one subscription is held, so Fill and OnEnable may both call this in either order.
    if (_countSub || !_request)
        return;
    _countSub = _request->OnBlueprintCountChangedEvent.Subscribe([this] {
        // The blueprint is asked from the request at the time of the event, so the text follows
        // the request's present blueprint.
        if (_request)
            UpdateLocalUserBPCount(_request->BlueprintModel().get());
    });
}

void BlueprintsExchangeItem::Unsubscribe() {
    // Replacing the held subscription with an empty one is what ends it.
    _countSub = engine::Subscription();
}

// Takes the view back to an unbound state before it is hidden or reused. The share handler goes as
// well, so it has to be set again before the next use.
void BlueprintsExchangeItem::Clean() {
    Unsubscribe();
    _shareBtnClickedHandler = nullptr;
    _request.reset();
    _member.reset();
    _canDonate = false;
}

void BlueprintsExchangeItem::OnShareBtnClicked() {
    if (_shareBtnClickedHandler)
        _shareBtnClickedHandler(this);
}

void BlueprintsExchangeItem::OnEnable() {
    Subscribe();
}

void BlueprintsExchangeItem::OnDisable() {
    // The request stays bound while the view is disabled, so OnEnable can subscribe again without
    // a new fill.
    Unsubscribe();
}

void BlueprintsExchangeItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_backgroundSprite, map);
    RemapRef(_nameLocLabel, map);
    RemapRef(_nameLabel, map);
    RemapRef(_bpItemNameLabel, map);
    RemapRef(_bpItemLocNameLabel, map);
    RemapRef(_bpTexture, map);
    RemapRef(_progressTextLocLabel, map);
    RemapRef(_progressTextParams, map);
    RemapRef(_progressBarText, map);
    RemapRef(_progressBar, map);
    RemapRef(_shareBtnGO, map);
    RemapRef(_shareDisabledPanelGO, map);
}

// [SECTION] tab

ClanChatTab::ClanChatTab(const ClanChatTab& other)
    : TabView(other),
      _table(other._table),
      _scrollView(other._scrollView),
      _scrollViewPanel(other._scrollViewPanel),
      _writeMsgBtn(other._writeMsgBtn),
      _bpRequestBtnGO(other._bpRequestBtnGO),
      _bpRequestInactivePanelGO(other._bpRequestInactivePanelGO),
      _bpRequestTimer(other._bpRequestTimer),
      _newMsgAutoScrollStrength(other._newMsgAutoScrollStrength),
      _bottomChatThresholdBounds(other._bottomChatThresholdBounds),
      _maxVisibleItemsInScrollView(other._maxVisibleItemsInScrollView) {}

// The copy constructor names just the references and tuning values, so a cloned tab has to get its
// clan through Fill and its live events through OnContentEnabled.
void ClanChatTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_table, map);
    RemapRef(_scrollView, map);
    RemapRef(_scrollViewPanel, map);
    RemapRef(_writeMsgBtn, map);
    RemapRef(_bpRequestBtnGO, map);
    RemapRef(_bpRequestInactivePanelGO, map);
    RemapRef(_bpRequestTimer, map);
    RemapRef(_bottomChatThresholdBounds, map);
}

// Finds a view for one new entry in three steps: a hidden view is shown again, at the cap the
// shown view with the earliest time is taken over, and otherwise the first view is cloned. Null
// comes back without a table or without a single view of the kind to clone. A view taken over
// still holds its old entry, so the caller has to detach that first.
template <class T>
T* ClanChatTab::TakeView() {
    auto* table = _table.Get();
    if (!table)
        return nullptr;
    // The argument includes inactive children; without it the hidden views could not be found for
    // reuse.
    std::vector<T*> views = table->gameObject()->GetComponentsInChildren<T>(true);
    if (views.empty())
        return nullptr;
    T* oldest = nullptr;
    size_t shown = 0;
    for (T* view : views) {
        if (!view->gameObject()->activeSelf()) {
            view->gameObject()->SetActive(true);
            return view;
        }
        ++shown;
        // With times 30, 10 and 20 the view with 10 is kept. Among equal times the first one found
        // stays.
        if (!oldest || view->EventTime() < oldest->EventTime())
            oldest = view;
    }
    if (shown >= MAX_VIEWS_PER_KIND && oldest)
        return oldest;
    // The first view serves as the template even while it shows an entry of its own.
    engine::GameObject* clone =
        engine::Instantiate(views.front()->gameObject(), table->transform());
    clone->SetActive(true);
    return clone->GetComponent<T>();
}

void ClanChatTab::PlaceLast(engine::Component* view) {
    if (view)
        view->transform()->SetAsLastSibling();
}

// Rebuilds the tab from the clan: the ask panel and request views first, then the member events,
// then the chat lines. OnContentEnabled calls it with resetScrollPos false, so showing the tab
// again does not jump to the start.
void ClanChatTab::Fill(const std::shared_ptr<ClanExtended>& clan, bool resetScrollPos) {
    _clan = clan;
    if (!clan)
        return;
    if (auto* timer = _bpRequestTimer.Get()) {
        // Init has to come before the panel state is set, because an inactive ask button updates
        // the timer text at once and reads the clan from the timer.
        timer->Init(clan);
        timer->InitCallbacks([this] { OnBlueprintTimerFinished(); });
    }
    SetBlueprintRequestPanelState(AskButtonAvailable());
    SyncBlueprintRequests();

    engine::Transform* content = _table ? _table->transform() : nullptr;
    // The join, leave and removal views share this base class, so one call hides all three kinds
    // before the lists below show the ones they need.
    GUIHelper::HideItems<AddOrRemoveMemberMsg>(content);
    std::vector<engine::Component*> filled;
    const auto joined = clan->InvitationAcceptedEvents();
    GUIHelper::FillComplicatedGUIList<MemberAddedMsg>(
        content, static_cast<int32_t>(joined.size()), false, [&](int32_t i, MemberAddedMsg* v) {
            v->Fill(joined[static_cast<size_t>(i)]->InvitedUserName,
                    joined[static_cast<size_t>(i)]->Time);
            filled.push_back(v);
        });
    const auto left = clan->MemberLeftEvents();
    GUIHelper::FillComplicatedGUIList<MemberLeftMsg>(
        content, static_cast<int32_t>(left.size()), false, [&](int32_t i, MemberLeftMsg* v) {
            v->Fill(left[static_cast<size_t>(i)]->LeftMemberName,
                    left[static_cast<size_t>(i)]->Time);
            filled.push_back(v);
        });
    const auto removed = clan->MemberRemovedEvents();
    GUIHelper::FillComplicatedGUIList<MemberHasBeenRemoved>(
        content, static_cast<int32_t>(removed.size()), false,
        [&](int32_t i, MemberHasBeenRemoved* v) {
            const auto& e = removed[static_cast<size_t>(i)];
            v->Fill(e->RemoverName, e->RemovedMemberName, e->Time);
            filled.push_back(v);
        });

    // Built anew together with the lines, since a view may now show the message of another sender.
    _messagesItems.clear();
    const auto messages = clan->ChatMessages();
    GUIHelper::FillComplicatedGUIList<ChatMessage>(
        content, static_cast<int32_t>(messages.size()), true, [&](int32_t i, ChatMessage* v) {
            const auto& msg = messages[static_cast<size_t>(i)];
            // GetMember may find nobody, for instance when the sender has left the clan, and the
            // line is then filled without a member record.
            v->Fill(msg, clan->GetMember(msg->SenderID));
            AddMessageViewToDict(v);
            filled.push_back(v);
        });
    // The views are moved once all four lists are filled, so the sibling order does not change
    // while a list is still being filled under the same parent.
    for (engine::Component* v : filled)
        PlaceLast(v);
    Reposition();
    if (resetScrollPos)
        if (auto* scroll = _scrollView.Get()) {
            // A scroll still in motion would carry the list away from the position set next.
            scroll->DisableSpring();
            scroll->ResetPosition();
        }
}

void ClanChatTab::Clean() {
    _clan.reset();
    // The views are cleaned here directly, because RemoveScrollViewBPItem erases from the map that
    // this loop is walking. The map is emptied afterwards in one go.
    for (auto& [id, ref] : _bpScrollItems)
        if (BlueprintsExchangeItem* item = ref.Get()) {
            item->Clean();
            item->gameObject()->SetActive(false);
        }
    _bpScrollItems.clear();
}

void ClanChatTab::Reposition() {
    if (auto* table = _table.Get())
        table->Reposition();
}

// Sorts by event time with the newest last; times 100 and 250 give -1. A child without an event
// view counts as time 0 and goes to the front. The values are compared rather than subtracted,
// since a 64-bit difference need not fit the int result.
int ClanChatTab::CustomSort(const engine::Transform* t1, const engine::Transform* t2) {
    const auto* a = t1 ? t1->gameObject()->GetComponent<BaseClanEventView>() : nullptr;
    const auto* b = t2 ? t2->gameObject()->GetComponent<BaseClanEventView>() : nullptr;
    const int64_t ta = a ? a->EventTime() : 0;
    const int64_t tb = b ? b->EventTime() : 0;
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

void ClanChatTab::OnContentEnabled() {
    // The sorting is set before Fill, whose Reposition then already uses it.
    if (auto* table = _table.Get()) {
        table->sorting = engine::ui::UILayout::Sorting::Custom;
        table->onCustomSort = &ClanChatTab::CustomSort;
    }
    ClanNetworkManager* session = ClanNetworkManager::Instance();
    if (_clan) {
        SetBlueprintRequestPanelState(AskButtonAvailable());
        Fill(_clan, false);
    }
    // The count of unseen events has to be read before it is cleared below, or the scroll to the
    // newest entry would never happen.
    if (session && session->NotificationManager().NewClanChatEventsCount() > 0 && _table) {
        const auto& children = _table->GetChildList();
        // A list of no more than the visible number of entries is left alone: with a limit of 5,
        // five entries stay put and six scroll.
        if (static_cast<int32_t>(children.size()) > _maxVisibleItemsInScrollView)
            GUIHelper::ScrollItemToBottom(_scrollView.Get(), _scrollViewPanel.Get(),
                                          children.back(), _newMsgAutoScrollStrength, true);
    }
    if (session)
        session->NotificationManager().OnClanChatEventsHaveBeenSeen();
    // Comes after the fill, which has already shown what the clan holds; from here on each live
    // event adds or updates its own entry.
    Subscribe();
}

void ClanChatTab::OnContentDisabled() {
    // Marked as seen on leaving too, because events that came in while the tab was open have been
    // shown.
    if (ClanNetworkManager* session = ClanNetworkManager::Instance())
        session->NotificationManager().OnClanChatEventsHaveBeenSeen();
    _events.Clear();
}

void ClanChatTab::Subscribe() {
    // Dropping the old subscriptions first keeps a second call from handling each event twice.
    _events.Clear();
    ClanNetworkManager* s = ClanNetworkManager::Instance();
    if (!s)
        return;
    _events +=
        s->OnMessageReceivedEvent.Subscribe([this](const auto& msg) { OnMessageReceived(msg); });
    _events +=
        s->OnBlueprintRequestedEvent.Subscribe([this](const auto& r) { OnBlueprintRequested(r); });
    _events += s->OnBlueprintDonatedEvent.Subscribe(
        [this](const auto&, const auto& r) { OnBlueprintDonated(r); });
    _events += s->OnInviteAcceptedEvent.Subscribe([this](const auto&, const auto&, const auto& e) {
        // The -1 means that no blueprint request has to be released. Leaving and removal pass the
        // member's id instead, so that the open request goes with the member.
        AddMemberEvent<MemberAddedMsg>(e ? e->InvitedUserName : std::string(), std::nullopt, true,
                                       -1);
    });
    _events += s->OnNewMemberJoinedEvent.Subscribe([this](const auto& m, const auto&) {
        AddMemberEvent<MemberAddedMsg>(m ? m->Name : std::string(), std::nullopt, true, -1);
    });
    _events += s->OnClanMemberLeftEvent.Subscribe([this](int32_t id, const auto& e) {
        AddMemberEvent<MemberLeftMsg>(e ? e->LeftMemberName : std::string(), std::nullopt, false,
                                      id);
    });
    _events += s->OnClanMemberRemovedEvent.Subscribe([this](int32_t id, const auto& e) {
        // The removed member's name always goes in as the second name, which selects the exclusion
        // text. A remover who is no member leaves the first name empty.
        AddMemberEvent<MemberHasBeenRemoved>(e && e->RemoverName ? *e->RemoverName : std::string(),
                                             e ? e->RemovedMemberName : std::string(), false, id);
    });
    _events += s->OnMembersStatesUpdatedEvent.Subscribe([this] {
        if (_clan)
            for (const auto& [id, member] : _clan->GetMembers())
                UpdateSenderStatusInMsgView(member);
    });
    _events += s->OnMemberStateChangedEvent.Subscribe(
        [this](const auto& m) { UpdateSenderStatusInMsgView(m); });
}

void ClanChatTab::AddMessageViewToDict(ChatMessage* newMsgView) {
    if (!newMsgView || !newMsgView->MsgData())
        return;
    auto& views = _messagesItems[newMsgView->MsgData()->SenderID];
    // A view is listed once per sender, even when it is taken over for another line by the same
    // person.
    if (std::find_if(views.begin(), views.end(),
                     [&](const auto& ref) { return ref.Get() == newMsgView; }) == views.end())
        views.emplace_back(newMsgView);
}

// The argument serves only to find the views. Each view redraws from the member record it was
// filled with, so a new state shows only if that same record was updated.
void ClanChatTab::UpdateSenderStatusInMsgView(const ClanExtended::MemberPtr& sender) {
    if (!sender)
        return;
    const auto it = _messagesItems.find(sender->UserID);
    if (it == _messagesItems.end())
        return;
    for (const auto& ref : it->second)
        if (ChatMessage* view = ref.Get())
            view->UpdateSenderState();
}

void ClanChatTab::OnMessageReceived(const std::shared_ptr<ClansLogic::ClanChatMessage>& msg) {
    if (!msg)
        return;
    ChatMessage* view = TakeView<ChatMessage>();
    if (!view)
        return;
    // A recycled view leaves its sender's index first.
    if (const auto& old = view->MsgData())
        std::erase_if(_messagesItems[old->SenderID],
                      [&](const auto& ref) { return ref.Get() == view; });
    // Fill has to come before the view is indexed, because the index takes the sender's id from
    // the message stored there.
    view->Fill(msg, _clan ? _clan->GetMember(msg->SenderID) : nullptr);
    AddMessageViewToDict(view);
    PlaceLast(view);
    Reposition();
    // Runs after Reposition, since the decision to scroll depends on where the entries now lie.
    ScrollToBottomItem(view->gameObject(), msg->SenderID == LocalUser::UserID(), false, false);
}

// Adds one live join, leave or removal. The base class Fill is called by its full name because it
// takes the event time and both names in one common form for the three kinds. The last parameter
// names the member whose request view has to go, and a negative value means none.
template <class T>
void ClanChatTab::AddMemberEvent(const std::string& name1, const std::optional<std::string>& name2,
                                 bool isEntrance, int32_t releaseRequestOf) {
    T* view = TakeView<T>();
    if (!view)
        return;
    // Live events carry their arrival time.
    view->AddOrRemoveMemberMsg::Fill(isEntrance, name1, name2, UnixTime::CurrentTime());
    PlaceLast(view);
    // Released before the table is laid out, so the gap closes in the same pass.
    if (releaseRequestOf >= 0)
        ReleaseRequestViewOf(releaseRequestOf);
    Reposition();
    ScrollToBottomItem(view->gameObject(), false, false, false);
}

void ClanChatTab::ScrollToBottomItem(engine::GameObject* addedItem, bool isLocalUserItem,
                                     bool restrict, bool force) {
    if (!addedItem)
        return;
    // The player's own entry is scrolled to in any case. For others the list moves only if the
    // entry before it ended inside the threshold area, so someone reading further up is not pulled
    // down.
    if (isLocalUserItem || force || DoesBottomsMatches(addedItem, 0.0f))
        GUIHelper::ScrollItemToBottom(_scrollView.Get(), _scrollViewPanel.Get(),
                                      addedItem->transform(), _newMsgAutoScrollStrength, restrict);
}

// Finds the nearest shown entry before the added one in the table's child list. Null comes back
// when the added entry is not listed or nothing shown precedes it.
engine::GameObject* ClanChatTab::GetPrevActiveTransform(engine::GameObject* addedItem) {
    if (!addedItem || !_table)
        return nullptr;
    const auto& children = _table->GetChildList();
    const auto it = std::find(children.begin(), children.end(), addedItem->transform());
    if (it == children.end())
        return nullptr;
    // The iterator steps back before it is read: from position 3 it tries 2, 1 and 0 and then
    // stops at the beginning.
    for (auto prev = it; prev != children.begin();) {
        --prev;
        if ((*prev)->gameObject()->activeSelf())
            return (*prev)->gameObject();
    }
    return nullptr;
}

bool ClanChatTab::DoesBottomsMatches(engine::GameObject* addedItem, float yOffset) {
    if (!addedItem || !_bottomChatThresholdBounds)
        return false;
    // The entry before the new one is measured, because it was the last one in the list while the
    // new one had not yet arrived.
    engine::GameObject* prev = GetPrevActiveTransform(addedItem);
    if (!prev)
        return false;
    const engine::Bounds entry =
        engine::ui::UIMath::CalculateAbsoluteWidgetBounds(prev->transform());
    const engine::Bounds threshold =
        engine::ui::UIMath::CalculateAbsoluteWidgetBounds(_bottomChatThresholdBounds->transform());
    // The tested point is the middle of that entry's lower edge. With a lower edge at -300, no
    // offset and a threshold from -340 to -280 it lies inside. A positive offset moves the point
    // down.
    const float x = entry.center.x;
    const float y = entry.min().y - yOffset;
    return x >= threshold.min().x && x <= threshold.max().x && y >= threshold.min().y &&
           y <= threshold.max().y;
}

void ClanChatTab::OnWriteMsgBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // The answer comes later, when the tab may be gone, so the callback holds a reference that it
    // tests before use rather than the bare pointer. A cancelled input sends nothing.
    NativeKeyboard::Instance()->Open(
        "", KEYBOARD_PLACEHOLDER, NativeKeyboard::KeyboardType::Default, true,
        [self = engine::Ref<ClanChatTab>(this)](const std::string& text, bool wasCanceled) {
            if (!wasCanceled)
                if (ClanChatTab* tab = self.Get())
                    tab->ProcessMsgAndSend(text);
        });
}

void ClanChatTab::ProcessMsgAndSend(const std::string& text) {
    // The session refuses blank lines and cuts long ones; the line shows
    // when the clan server relays it back.
    if (ClanNetworkManager* session = ClanNetworkManager::Instance())
        session->SendChatMessage(text);
}

// [SECTION] blueprints

bool ClanChatTab::AskButtonAvailable() const {
    // Without a clan or a running duration the button is available. With a duration, 1 second left
    // still blocks it and 0 frees it.
    const auto duration = _clan ? _clan->GetDuration() : nullptr;
    return !duration || duration->TotalSec() < 1;
}

void ClanChatTab::SetBlueprintRequestPanelState(bool active) {
    SetActiveIfDiffers(_bpRequestBtnGO.Get(), active);
    SetActiveIfDiffers(_bpRequestInactivePanelGO.Get(), !active);
    // The timer text is refreshed at once, so the inactive panel does not show an old time until
    // the next tick.
    if (!active)
        if (auto* timer = _bpRequestTimer.Get())
            timer->UpdateTimer();
}

void ClanChatTab::OnAskBPBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    auto* popup = PopupManager::Instance()->ShowPopup<ClanAskBlueprintsPopup>(
        PopupType::ClanAskBlueprintsPopup);
    if (!popup)
        return;
    // The popup may call back after the tab is gone, hence the tested reference. The handler is
    // set before the rows are filled.
    popup->InitCallback([self = engine::Ref<ClanChatTab>(this)](const auto& bp) {
        if (ClanChatTab* tab = self.Get())
            tab->OnBPHasBeenChosen(bp);
    });
    popup->Fill();
}

void ClanChatTab::OnBPHasBeenChosen(const std::shared_ptr<Blueprint>& bp) {
    if (!_clan || !bp)
        return;
    // The flag is shared because the answer and the waiting popup's condition both use it after
    // this method has returned. Any answer ends the wait, whatever value it carries.
    auto answered = std::make_shared<bool>(false);
    const bool sent = ClansAjaxManager::Instance()->AskBlueprints(
        *_clan, *bp, [answered](int32_t) { *answered = true; });
    // When nothing was sent there is no answer to wait for, so no waiting popup is opened.
    if (sent)
        WaitingPopup::ShowPopupWhile([answered] { return !*answered; });
}

void ClanChatTab::OnShareBlueprintsBtnClicked(BlueprintsExchangeItem* requestItem) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (!_clan || !requestItem || !requestItem->Request())
        return;
    auto answered = std::make_shared<bool>(false);
    // Each click gives one blueprint. The result is used only to end the wait; the shown count
    // changes through OnBlueprintDonated.
    const bool sent = ClansAjaxManager::Instance()->DonateBlueprints(
        *_clan, *requestItem->Request(), 1, [answered](bool) { *answered = true; });
    if (sent)
        WaitingPopup::ShowPopupWhile([answered] { return !*answered; });
}

void ClanChatTab::PrepareBlueprintRequestItem(const ClanExtended::BlueprintRequestPtr& r,
                                              BlueprintsExchangeItem* newComp) {
    if (!newComp)
        return;
    if (!r || !ShopManager::Instance()->GetBlueprintByID(r->BlueprintID())) {
        // A blueprint this catalogue does not know is not shown.
        RemoveScrollViewBPItem(newComp);
        return;
    }
    // Clean also drops the share handler, so the order has to be clean, set the handler, then
    // fill.
    newComp->Clean();
    newComp->InitCallbacks(
        [this](BlueprintsExchangeItem* item) { OnShareBlueprintsBtnClicked(item); });
    newComp->Fill(r, _clan ? _clan->GetMember(r->UserID) : nullptr);
    PlaceLast(newComp);
    // The key is the id of the asking member, not of the request, so the index has one view per
    // member. An entry that is already there stays.
    _bpScrollItems.try_emplace(r->UserID, newComp);
}

void ClanChatTab::RemoveScrollViewBPItem(BlueprintsExchangeItem* item) {
    if (!item)
        return;
    // The index entry is found through the view's request, so this has to happen before Clean
    // drops it. The entry is erased only if it refers to this very view, since another view may
    // stand there for the same member.
    if (const auto& r = item->Request()) {
        const auto it = _bpScrollItems.find(r->UserID);
        if (it != _bpScrollItems.end() && it->second.Get() == item)
            _bpScrollItems.erase(it);
    }
    item->Clean();
    item->gameObject()->SetActive(false);
}

void ClanChatTab::ReleaseRequestViewOf(int32_t userId) {
    const auto it = _bpScrollItems.find(userId);
    if (it != _bpScrollItems.end())
        RemoveScrollViewBPItem(it->second.Get());
}

bool ClanChatTab::CompareItems(BlueprintsExchangeItem* v,
                               const ClanExtended::BlueprintRequestPtr& m) {
    // Compares the request ids, so two separate objects for the same request count as equal.
    return v && v->Request() && m && v->Request()->RequestID == m->RequestID;
}

void ClanChatTab::AddSingleViewItem(const ClanExtended::BlueprintRequestPtr& m) {
    BlueprintsExchangeItem* view = TakeView<BlueprintsExchangeItem>();
    if (!view)
        return;
    if (view->Request()) {
        // The oldest shown request view, taken at the cap.
        RemoveScrollViewBPItem(view);
        // The removal has just hidden the view, so it must be shown again before it is filled.
        view->gameObject()->SetActive(true);
    }
    PrepareBlueprintRequestItem(m, view);
    Reposition();
    ScrollToBottomItem(view->gameObject(), m && m->IsLocalUserRequest(), true, false);
}

// Brings the request views in line with the clan without rebuilding those that still fit. With
// views for requests 7 and 8 and a clan that holds 8 and 9, the view of 7 is removed, the view of
// 8 is refilled and 9 gets a view.
void ClanChatTab::SyncBlueprintRequests() {
    if (!_clan)
        return;
    // Collected into a list first, because removing a view erases its entry from the map.
    std::vector<BlueprintsExchangeItem*> views;
    for (const auto& [id, ref] : _bpScrollItems)
        if (BlueprintsExchangeItem* v = ref.Get())
            views.push_back(v);
    // Views the model no longer holds leave the index as they are hidden.
    std::map<int32_t, ClanExtended::BlueprintRequestPtr> requests = _clan->BlueprintsRequests();
    for (BlueprintsExchangeItem* v : views) {
        const int32_t id = v->ModelID();
        const auto it = requests.find(id);
        // The same id is not enough. When the clan holds a new object under it, the old view is
        // removed and the request, still in the local map, gets a view bound to the new object.
        if (it != requests.end() && it->second == v->Request()) {
            v->Refill();
            // Erases from the local copy, so what remains after the loop are the requests without
            // a view.
            requests.erase(it);
        } else {
            RemoveScrollViewBPItem(v);
        }
    }
    for (const auto& [id, r] : requests)
        AddSingleViewItem(r);
}

void ClanChatTab::OnBlueprintRequested(const ClanExtended::BlueprintRequestPtr& r) {
    if (!r)
        return;
    if (r->IsLocalUserRequest())
        SetBlueprintRequestPanelState(AskButtonAvailable());
    const auto it = _bpScrollItems.find(r->UserID);
    // A member has one request view, so a further request refills the existing one with the member
    // record it already holds and moves it to the end.
    if (BlueprintsExchangeItem* view = it != _bpScrollItems.end() ? it->second.Get() : nullptr) {
        view->Fill(r, view->MemberMadeRequest());
        PlaceLast(view);
        Reposition();
        return;
    }
    AddSingleViewItem(r);
}

void ClanChatTab::OnBlueprintDonated(const ClanExtended::BlueprintRequestPtr& r) {
    if (!r)
        return;
    const auto it = _bpScrollItems.find(r->UserID);
    BlueprintsExchangeItem* view = it != _bpScrollItems.end() ? it->second.Get() : nullptr;
    if (!view)
        return;
    // A finished request, such as 10 of 10, loses its view. Otherwise the refill renews the
    // progress and decides again whether the player may still donate.
    if (r->IsRequestDone())
        RemoveScrollViewBPItem(view);
    else
        view->Fill(r, view->MemberMadeRequest());
    Reposition();
}

}  // namespace GameUI::Clans::Tabs
