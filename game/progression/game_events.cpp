/*
 * Models the server events the client acknowledges and passes them through a confirmation queue.
 * FromJson builds an event, AddToList keeps it as pending, and the manager's Confirm merely queues
 * it; the Process coroutine takes queued events in turn and calls the event's own Confirm, which
 * sends the request. The answer comes back through OnConfirmRequest to the event's success or
 * error method, which ends by raising the callback OnResult subscribed to. OnResult drops the
 * event from the pending list, tells outside listeners and sets IsProcessed, the flag that lets
 * Process go on. The pending lists and the queue each have their own lock.
 */
#include "game/progression/game_events.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/progression/profile_rewards.h"
#include "game/progression/quests_data.h"

namespace json = engine::json;

namespace {

// A number, or a text of decimal digits; 0 otherwise.
int32_t LenientInt(const nlohmann::json* value) {
    if (!value)
        return 0;
    if (value->is_number_integer())
        return value->get<int32_t>();
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        int32_t out = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // The whole text has to be a number: "12" gives 12, while "12a", an empty text or a number
        // too large for 32 bits gives 0.
        if (ec == std::errc() && ptr == text.data() + text.size())
            return out;
    }
    return 0;
}

// The pointer leads into the given object, so it is valid only as long as that object lives and is
// not changed.
const nlohmann::json* Find(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// "result" true in an answer that parses as a JSON object.
std::optional<nlohmann::json> SuccessfulAnswer(const std::string& answer) {
    auto doc = json::TryParseObject(answer);
    if (!doc)
        return std::nullopt;
    const auto* result = Find(*doc, "result");
    // Only a real JSON true counts as success; a 1 or the text "true" is treated as a refusal.
    if (!result || !result->is_boolean() || !result->get<bool>())
        return std::nullopt;
    return doc;
}

std::string Bool(bool value) {
    return value ? "True" : "False";
}

}  // namespace

std::string GameEventTypeName(GameEventType type) {
    switch (type) {
        case GameEventType::None:
            return "None";
        case GameEventType::NewLevel:
            return "NewLevel";
        case GameEventType::DailyBonus:
            return "DailyBonus";
        case GameEventType::AddBattleChest:
            return "AddBattleChest";
    }
    // Reached by numbers that have no enumerator, which FromJson's cast can produce: type 12 gives
    // "12".
    return std::to_string(static_cast<int32_t>(type));
}

// [SECTION] events

std::shared_ptr<GameEvent> GameEvent::FromJson(const nlohmann::json& value,
                                               const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    // The cast accepts any number. A missing or unreadable "et" becomes 0, which is None, and an
    // unknown number matches no case; both end in the null at the bottom.
    const auto type = static_cast<GameEventType>(LenientInt(Find(o, "et")));
    const int32_t id = LenientInt(Find(o, "i"));
    const int32_t uid = LenientInt(Find(o, "uid"));
    switch (type) {
        case GameEventType::NewLevel: {
            int32_t level = 0;
            const auto* d = Find(o, "d");
            // For a new level "d" is a text that itself holds JSON, while for a daily bonus it is
            // a nested object. A text of {"lvl":"7"} gives level 7; a missing or unreadable one
            // leaves 0.
            if (d && d->is_string())
                if (auto data = json::TryParseObject(d->get_ref<const std::string&>()))
                    level = LenientInt(Find(*data, "lvl"));
            return std::make_shared<GameNewLvlEvent>(uid, id, level);
        }
        case GameEventType::DailyBonus: {
            auto bonus = std::make_shared<GameDailyBonusEvent>(uid, id);
            // Without "d" the bonus is still returned, with SetData never called, so its amounts
            // and day all read as 0.
            if (const auto* d = json::ObjectOr(o, "d", ctx)) {
                const auto at = ctx.Member("d");
                bonus->SetData(json::ReadOr<int32_t>(*d, "vcur", 0, at),
                               json::ReadOr<int32_t>(*d, "rcur", 0, at),
                               json::ReadOr<int32_t>(*d, "d", 0, at));
            }
            return bonus;
        }
        case GameEventType::AddBattleChest:
            return std::make_shared<GameAddBattleChestEvent>(uid, id);
        case GameEventType::None:
            break;
    }
    return nullptr;
}

std::string GameEvent::BaseText() const {
    return "[GameEvent] Type=" + GameEventTypeName(Type) + ", EventID=" + std::to_string(EventID) +
           ", UserID=" + std::to_string(UserID) + ", IsProcessed=" + Bool(IsProcessed);
}

std::string GameEvent::ToString() const {
    return BaseText();
}

// Called by Process when the event's turn comes. For a battle chest with event id 42, the numbers
// put after the two keys are 42 and 16.
void GameEvent::Confirm() {
    SendConfirmation(WebUrls::EVENT_CONFIRM() + std::string(RequestKeys::EventKey) +
                     std::to_string(EventID) + std::string(RequestKeys::EventTypeKey) +
                     std::to_string(static_cast<int32_t>(Type)));
}

// The event must be owned by a shared_ptr, as FromJson's are. Otherwise the weak pointers are
// empty and the outcome is dropped.
void GameEvent::SendConfirmation(std::string url) {
    auto request = std::make_shared<AjaxRequest>(std::move(url), std::any(weak_from_this()));
    // The handlers hold the event weakly, so a request still under way does not keep a discarded
    // event alive.
    std::weak_ptr<GameEvent> self = weak_from_this();
    request->OnComplete += [self](const AjaxResult& answer, AjaxRequest&) {
        if (auto event = self.lock())
            event->OnConfirmRequest(answer.ToString());
    };
    // Given up after the runner's retries: a refused confirmation, so the
    // queue goes on.
    request->OnFail += [self](const AjaxResult& reason, AjaxRequest&) {
        // An event that already has its result must not report a second one.
        if (auto event = self.lock(); event && !event->IsProcessed)
            event->OnConfirmationError(reason.ToString());
    };
    Ajax::Request(request);
}

// The gate for the success methods: they are called only with an answer SuccessfulAnswer has
// accepted, and the overrides may rely on that.
void GameEvent::OnConfirmRequest(const std::string& answer) {
    if (SuccessfulAnswer(answer))
        OnConfirmationSuccessful(answer);
    else
        OnConfirmationError(answer);
}

// The overrides call this last. It leads to OnResult and on to outside listeners, who therefore
// find the profile already updated.
void GameEvent::OnConfirmationSuccessful(const std::string& answer) {
    OnConfirmationSuccessfulEvent(*this, answer);
}

void GameEvent::OnConfirmationError(const std::string& answer) {
    // The answer itself stays out of logs and reports: its size only.
    OnConfirmationErrorEvent(
        *this, "[GameEvent.OnConfirmationError(...)] result=" + std::to_string(answer.size()) +
                   " bytes, this=" + ToString());
}

std::string GameNewLvlEvent::ToString() const {
    return "[NewUserLevelData] " + BaseText() + ", Level=" + std::to_string(Level);
}

void GameNewLvlEvent::OnConfirmationSuccessful(const std::string& answer) {
    NextNewLvlEvent.reset();
    auto* manager = GameEventsManager::Instance();
    if (const auto doc = SuccessfulAnswer(answer)) {
        const json::Context ctx("the event confirmation");
        // The level and its reward as the server credited them.
        ProfileRewards::SetLevel(json::ReadOr<int32_t>(*doc, "lvl", Level, ctx));
        // "vcur" is added to the balance as the reward, whereas "lvl" above replaces the level. An
        // answer without them adds nothing and falls back on the event's own level.
        ProfileRewards::AddCurrency(json::ReadOr<int64_t>(*doc, "vcur", 0, ctx), 0);
        // Has to come before the lookup below, or index 0 could be this very event. OnResult will
        // try to remove it again and find nothing, which does no harm.
        manager->RemoveFromList(*this);
        if (manager->GetCount(GameEventType::NewLevel) > 0)
            NextNewLvlEvent =
                std::static_pointer_cast<GameNewLvlEvent>(manager->Get(GameEventType::NewLevel, 0));
    } else {
        manager->RemoveAllFromList(GameEventType::NewLevel);
    }
    GameEvent::OnConfirmationSuccessful(answer);
}

// The values are kept twice, as fields and under the keys "1" to "3". The popup and the fallback
// amounts read the keys and ToString reads the fields, so change them through this method to keep
// both in step.
void GameDailyBonusEvent::SetData(int32_t vcur, int32_t rcur, int32_t day) {
    VCur = vcur;
    RCur = rcur;
    Day = day;
    _items["1"] = vcur;
    _items["2"] = rcur;
    _items["3"] = day;
}

// Takes effect when Confirm builds the request, so it must be called before the event's turn in
// the queue.
void GameDailyBonusEvent::SetDouble(bool isDouble) {
    if (isDouble)
        _multiplier = 2;
    _isX2 = isDouble;
    _items[std::string(X2_KEY)] = isDouble ? 1 : 0;
}

// Looks up without inserting, so an unknown key reads as 0 and leaves no entry behind.
int32_t GameDailyBonusEvent::Item(const std::string& key) const {
    const auto it = _items.find(key);
    return it == _items.end() ? 0 : it->second;
}

std::string GameDailyBonusEvent::ToString() const {
    return "[GameDailyBonusEvent] " + BaseText() + ", Day=" + std::to_string(Day) +
           ", VCur=" + std::to_string(VCur) + ", RCur=" + std::to_string(RCur) +
           ", IsX2=" + Bool(_isX2) + ", BonusMultyplier=" + std::to_string(_multiplier);
}

// Builds the same address as the base class and, for a doubled bonus, adds "&ads=7" so that the
// request names the ad place.
void GameDailyBonusEvent::Confirm() {
    std::string url = WebUrls::EVENT_CONFIRM() + std::string(RequestKeys::EventKey) +
                      std::to_string(EventID) + std::string(RequestKeys::EventTypeKey) +
                      std::to_string(static_cast<int32_t>(Type));
    if (_isX2)
        url += "&ads=" + std::to_string(DOUBLE_AD_PLACE);
    SendConfirmation(std::move(url));
}

void GameDailyBonusEvent::OnConfirmationSuccessful(const std::string& answer) {
    const json::Context ctx("the event confirmation");
    // The answer is parsed again to read its amounts. The result is used without a check because
    // OnConfirmRequest has already accepted the same text.
    const auto doc = SuccessfulAnswer(answer);
    // The amounts the server credited; the event's own only when it names none.
    const int64_t money =
        json::ReadOr<int64_t>(*doc, "vcur", int64_t{Item("1")} * _multiplier, ctx);
    const int64_t gems = json::ReadOr<int64_t>(*doc, "rcur", int64_t{Item("2")} * _multiplier, ctx);
    ProfileRewards::AddCurrency(money, gems);
    GameEvent::OnConfirmationSuccessful(answer);
}

std::string GameAddBattleChestEvent::ToString() const {
    return "[GameAddBattleChestEvent] " + BaseText();
}

void GameAddBattleChestEvent::OnConfirmationSuccessful(const std::string& answer) {
    const json::Context ctx("the battle chest confirmation");
    try {
        const auto update =
            GameLogic::JSON::JSON_QuestsUpdate::Read(json::ParseObject(answer, ctx), ctx);
        // Slot 0 is a slot: a chest is there when "rD" names one.
        if (update.rD && update.rD->i != 0) {
            // A chest that cannot be added is reported, but the confirmation still counts as
            // successful.
            if (!ProfileRewards::AddChest(update.rD->i, update.rD->sl))
                ExceptionAnalytic::Instance()->AddException(
                    "[GameAddBattleChestEvent.OnConfirmationSuccessful(...)]. Cant find chest with "
                    "in shop "
                    "with ID={0}, Slot={1}, strRes={2}",
                    update.rD->i, update.rD->sl, std::to_string(answer.size()) + " bytes");
        }
    } catch (const json::Error& e) {
        // The error must not leave this method: the base call below is what leads to IsProcessed
        // being set, and Process waits for that before it takes the next event.
        engine::Log::Warning("[GameAddBattleChestEvent] unreadable chest: {}", e.what());
    }
    GameEvent::OnConfirmationSuccessful(answer);
}

// [SECTION] manager

GameEventsManager* GameEventsManager::Instance() {
    return engine::LazyPersistentComponent<GameEventsManager>("GameEventsManager");
}

// The handle is kept so that Dispose can stop the loop and start a new one.
void GameEventsManager::Start() {
    _loop = StartTask(Process());
}

// Null is ignored, so the result of FromJson can be passed straight in even for an unknown type.
// Ids are compared within one type only, and the event added first stays.
void GameEventsManager::AddToList(const EventPtr& event) {
    if (!event)
        return;
    std::lock_guard lock(_eventsLock);
    auto& list = _events[event->Type];
    for (const auto& e : list)
        if (e->EventID == event->EventID)
            return;
    list.push_back(event);
}

// Gives null for a type without a list and for an index outside it.
GameEventsManager::EventPtr GameEventsManager::Get(GameEventType type, int index) const {
    const auto it = _events.find(type);
    if (it == _events.end() || index < 0 || index >= static_cast<int>(it->second.size()))
        return nullptr;
    return it->second[static_cast<size_t>(index)];
}

int GameEventsManager::GetCount(GameEventType type) const {
    const auto it = _events.find(type);
    return it == _events.end() ? 0 : static_cast<int>(it->second.size());
}

// Compares by object, not by EventID, so a different object carrying the same id is left in place.
bool GameEventsManager::RemoveFromList(const GameEvent& event) {
    std::lock_guard lock(_eventsLock);
    const auto it = _events.find(event.Type);
    if (it == _events.end())
        return false;
    auto& list = it->second;
    for (auto e = list.begin(); e != list.end(); ++e)
        if (e->get() == &event) {
            list.erase(e);
            return true;
        }
    return false;
}

// The result says whether the type has a list. An index outside that list erases nothing and still
// gives true.
bool GameEventsManager::RemoveFromList(GameEventType type, int index) {
    std::lock_guard lock(_eventsLock);
    const auto it = _events.find(type);
    if (it == _events.end())
        return false;
    if (index >= 0 && index < static_cast<int>(it->second.size()))
        it->second.erase(it->second.begin() + index);
    return true;
}

bool GameEventsManager::RemoveAllFromList(GameEventType type) {
    std::lock_guard lock(_eventsLock);
    const auto it = _events.find(type);
    if (it == _events.end())
        return false;
    // Empties the list but keeps its entry in the map, so a later removal for this type still
    // finds one.
    it->second.clear();
    return true;
}

// Queues the event without sending anything. Queuing the same event twice is harmless, because
// Process skips one that is already processed.
void GameEventsManager::Confirm(const EventPtr& event) {
    if (!event)
        return;
    std::lock_guard lock(_queueLock);
    _queue.push_back(event);
}

void GameEventsManager::Confirm(GameEventType type) {
    // Copies the list under its lock and queues the copy after letting go of it, so the two locks
    // are not held together.
    std::vector<EventPtr> list;
    {
        std::lock_guard lock(_eventsLock);
        if (const auto it = _events.find(type); it != _events.end())
            list = it->second;
    }
    Confirm(list);
}

void GameEventsManager::Confirm(const std::vector<EventPtr>& events) {
    for (const auto& e : events)
        Confirm(e);
}

void GameEventsManager::ConfirmAll() {
    Confirm(Pending());
}

std::vector<GameEventsManager::EventPtr> GameEventsManager::Pending() const {
    std::lock_guard lock(_eventsLock);
    std::vector<EventPtr> out;
    // The map is ordered by type number, so new levels (10) come first, then daily bonuses (11),
    // then battle chests (16), each list in the order its events were added.
    for (const auto& [type, list] : _events)
        out.insert(out.end(), list.begin(), list.end());
    return out;
}

void GameEventsManager::Dispose() {
    // The loop is stopped before its subscriptions are cleared. Left running, it would wait for an
    // IsProcessed that no handler would set any more.
    StopTask(_loop);
    _current.Clear();
    {
        std::lock_guard lock(_eventsLock);
        _events.clear();
    }
    {
        std::lock_guard lock(_queueLock);
        _queue.clear();
    }
    // The fresh loop starts on an empty queue, so the manager can be used again straight away.
    _loop = StartTask(Process());
}

engine::Task GameEventsManager::Process() {
    while (true) {
        EventPtr event;
        {
            // The lock covers only the pop and is released before any co_await, so other callers
            // can queue events while the loop is suspended.
            std::lock_guard lock(_queueLock);
            if (!_queue.empty()) {
                event = _queue.front();
                _queue.pop_front();
            }
        }
        if (!event) {
            // An empty queue is looked at again after half a second, so a newly queued event may
            // wait about that long before it is sent.
            co_await engine::Seconds(0.5f);
            co_await engine::NextFrame();
            continue;
        }
        // With one event queued twice, the first pass confirms it and the second finds it
        // processed and moves on.
        if (!event->IsProcessed) {
            // Subscribed before Confirm is called, so that no outcome can be missed.
            _current += event->OnConfirmationSuccessfulEvent.Subscribe(
                [this](GameEvent& e, const std::string& r) { OnResult(true, e, r); });
            _current += event->OnConfirmationErrorEvent.Subscribe(
                [this](GameEvent& e, const std::string& r) { OnResult(false, e, r); });
            event->Confirm();
            // Holds back the next request until this one has its result. The local pointer keeps
            // the event alive meanwhile, even after it has left the pending list.
            while (!event->IsProcessed)
                co_await engine::NextFrame();
        }
        co_await engine::NextFrame();
    }
}

// Success and failure are handled alike: a refused event also leaves the pending list and is not
// queued again. The subscriptions go first, so they do not carry over to the next event.
void GameEventsManager::OnResult(bool success, GameEvent& event, const std::string& result) {
    _current.Clear();
    RemoveFromList(event);
    OnEventProcessingDone(success, result, event);
    // Set last because it releases Process: listeners of OnEventProcessingDone have finished
    // before the next confirmation goes out, and they still see the flag as false.
    event.IsProcessed = true;
}
