/*
 * Announces players who join or leave the battle as lines in a table. Score events reach the
 * panel, which reuses a hidden line or clones the first one, hands it the player's data and puts
 * it at the end. The line builds its text in its next update, and a periodic check hides lines
 * whose time is up, which makes them free for reuse. Adding and hiding share the list of lines
 * under one lock. The table must already contain a child to serve as the pattern.
 */
#include "game/battle_ui/message_table.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_table.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/social/friends_models.h"
#include "game/ui/ref_remap.h"

namespace GameUI {
namespace {

// Without a master server controller or a friend list nobody counts as a friend, and the line
// falls back to the team wording.
bool IsFriend(int32_t userId) {
    MasterServerNetworkController* master = MasterServerNetworkController::Instance();
    const auto& list = master ? master->FriendList() : nullptr;
    if (!list)
        return false;
    const auto friends = list->FriendsList();
    return !friends.empty() && friends.count(userId) > 0;
}

::GameScore* Score() {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->GameScore() : nullptr;
}

}  // namespace

// [SECTION] One line

std::string MessageTableItem::Term(ItemType type, int32_t userId, int32_t teamNum) {
    // Builds the localisation key from the event and a suffix, with friendship ahead of the team.
    // A friend joining gives "Battlescreens/uJoin11" on whichever team, a stranger leaving team 2
    // gives "Battlescreens/uLeave2", and any other team number ends in "0".
    const std::string base =
        type == ItemType::Join ? "Battlescreens/uJoin" : "Battlescreens/uLeave";
    if (IsFriend(userId))
        return base + "11";
    if (teamNum == 1)
        return base + "1";
    if (teamNum == 2)
        return base + "2";
    return base + "0";
}

// Lowering _isInitialized makes Update write the text anew, which a reused line needs. HideTime is
// a point on the game clock, not a duration, and LateUpdate compares it with the current time.
void MessageTableItem::Init(ItemType type, double hideAfter) {
    Type = type;
    _isInitialized = false;
    HideTime = engine::Time::time() + hideAfter;
}

void MessageTableItem::InitJoin(const ScorePlayer& player) {
    Init(ItemType::Join, _duration);
    // Copies what the text needs instead of keeping the player, because Update runs later, when a
    // leaving player may be gone.
    _userId = player.UserID();
    _teamNum = player.TeamNum();
    _userName = player.UserName();
    _hasPlayer = true;
}

void MessageTableItem::InitLeave(const ScorePlayer& player) {
    InitJoin(player);
    // Must follow InitJoin, which sets the type to Join.
    Type = ItemType::Leave;
}

void MessageTableItem::InitSystemMessage(const std::string&) {
    Init(ItemType::SystemMessage, 2.0 * _duration);
    _hasPlayer = false;
}

void MessageTableItem::SetState(bool state) {
    if (gameObject()->activeSelf() != state)
        gameObject()->SetActive(state);
}

void MessageTableItem::Update() {
    // Writes the text once per Init; a line that was not given a type yet is left alone.
    if (_isInitialized || Type == ItemType::None)
        return;
    // Set before the checks below, so a line without a label or player is not tried again each
    // frame.
    _isInitialized = true;
    if ((Type != ItemType::Join && Type != ItemType::Leave) || !_hasPlayer)
        return;
    engine::ui::UILabel* label = _message.Get();
    if (!label)
        return;
    std::string text = engine::Localization::GetText(Term(Type, _userId, _teamNum));
    const std::string key = "{name}";
    // Goes on searching behind the inserted name. With "{name} joined" and "Bob" the text becomes
    // "Bob joined" and the search resumes at 3. Starting over from 0 would loop without end for a
    // player whose name contains "{name}".
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + _userName.size())) {
        text.replace(at, key.size(), _userName);
    }
    label->SetText(text);
}

void MessageTableItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_message, map);
}

// [SECTION] The table

void MessageTablePanel::Start() {
    Subscribe();
}

void MessageTablePanel::OnEnable() {
    Subscribe();
}

void MessageTablePanel::Subscribe() {
    // Start and OnEnable both call this, and a double subscription would announce each player
    // twice. Without a score the flag stays false, which leaves a later call free to try again.
    if (_isSubscribed)
        return;
    ::GameScore* score = Score();
    if (!score)
        return;
    *_scoreEvents += score->OnAddUser.Subscribe(engine::Bind(this, &MessageTablePanel::OnAddUser));
    *_scoreEvents +=
        score->OnRemoveUser.Subscribe(engine::Bind(this, &MessageTablePanel::OnRemoveUser));
    _isSubscribed = true;
}

void MessageTablePanel::OnDisable() {
    // Ends the events first, then empties and hides the lines, so the next OnEnable begins with a
    // blank table.
    _scoreEvents->Clear();
    _isSubscribed = false;
    for (const auto& ref : *_listItems)
        if (MessageTableItem* item = ref.Get()) {
            item->Reset();
            item->SetState(false);
        }
    _listItems->clear();
}

void MessageTablePanel::OnAddUser(int32_t, ScorePlayer* player) {
    if (player)
        Add(MessageTableItem::ItemType::Join, *player);
}

void MessageTablePanel::OnRemoveUser(int32_t, ScorePlayer* player) {
    if (player)
        Add(MessageTableItem::ItemType::Leave, *player);
}

void MessageTablePanel::Add(MessageTableItem::ItemType type, const ScorePlayer& player) {
    // Held to the end of the method, since LateUpdate walks the same list under this lock.
    std::lock_guard lock(*_sync);
    engine::ui::UITable* t = table.Get();
    // Both reuse and cloning draw on the table's children, so an empty table can show nothing.
    if (!t || t->transform()->childCount() == 0)
        return;
    MessageTableItem* line = nullptr;
    for (engine::Transform* child : t->transform()->children())
        if (!child->gameObject()->activeSelf()) {
            line = child->gameObject()->GetComponent<MessageTableItem>();
            if (line)
                break;
        }
    if (!line) {
        engine::GameObject* first = t->transform()->GetChild(0)->gameObject();
        // Reached when no line is free, so the table grows only as far as the number of lines
        // standing at once.
        engine::GameObject* copy = engine::Instantiate(first, t->transform());
        copy->transform()->SetAsLastSibling();
        copy->SetActive(true);
        line = copy->GetComponent<MessageTableItem>();
        if (!line)
            return;
    }
    line->SetState(true);
    if (type == MessageTableItem::ItemType::Join)
        line->InitJoin(player);
    else
        line->InitLeave(player);
    // A reused line may sit anywhere among the children; moving it to the end puts the newest
    // message last. Reposition comes after this, so it sees the final order.
    line->transform()->SetAsLastSibling();
    _listItems->emplace_back(line);
    t->Reposition();
}

void MessageTablePanel::LateUpdate() {
    const double now = engine::Time::time();
    // Limits the sweep to one per CHECK_TIME, so a line can outstay its HideTime by roughly that
    // long.
    if (now <= _nextCheckTime)
        return;
    _nextCheckTime = now + CHECK_TIME;
    std::lock_guard lock(*_sync);
    // Expired lines are switched off, not destroyed; being inactive is what lets Add pick them up
    // again.
    for (const auto& ref : *_listItems)
        if (MessageTableItem* item = ref.Get(); item && item->HideTime < now)
            item->SetState(false);
}

void MessageTablePanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(table, map);
}

}  // namespace GameUI
