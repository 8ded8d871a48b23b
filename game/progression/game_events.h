#pragma once
// Server game events (new level, daily bonus, battle chest) that the client
// must acknowledge. GameEventsManager keeps the pending ones per type and
// confirms them with the web API one at a time, in queue order.
//
//   auto* events = GameEventsManager::Instance();
//   events->AddToList(GameEvent::FromJson(element, ctx));
//   events->Confirm(GameEventType::AddBattleChest);

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/task.h"
#include "engine/json/json_read.h"

enum class GameEventType : int32_t {
    None = 0,
    NewLevel = 10,
    DailyBonus = 11,
    AddBattleChest = 16
};

std::string GameEventTypeName(GameEventType type);

class GameEvent : public std::enable_shared_from_this<GameEvent> {
public:
    using Result = engine::Event<GameEvent&, const std::string&>;

    GameEvent(int32_t userId, int32_t eventId, GameEventType type)
        : UserID(userId), EventID(eventId), Type(type) {}
    virtual ~GameEvent() = default;

    // One element of "evs": a new-level, daily-bonus or battle-chest event;
    // null for any other type. Throws engine::json::Error for a malformed one.
    static std::shared_ptr<GameEvent> FromJson(const nlohmann::json& value,
                                               const engine::json::Context& ctx);

    virtual std::string ToString() const;
    // Sends the confirmation; its outcome arrives on a later frame.
    virtual void Confirm();
    void OnConfirmRequest(const std::string& answer);

    int32_t UserID = 0;
    int32_t EventID = 0;
    GameEventType Type = GameEventType::None;
    Result OnConfirmationSuccessfulEvent;
    Result OnConfirmationErrorEvent;
    bool IsProcessed = false;

protected:
    virtual void OnConfirmationSuccessful(const std::string& answer);
    virtual void OnConfirmationError(const std::string& answer);
    void SendConfirmation(std::string url);
    std::string BaseText() const;
};

class GameNewLvlEvent final : public GameEvent {
public:
    GameNewLvlEvent(int32_t userId, int32_t eventId, int32_t level)
        : GameEvent(userId, eventId, GameEventType::NewLevel), Level(level) {}
    std::string ToString() const override;

    int32_t Level = 0;
    std::shared_ptr<GameNewLvlEvent> NextNewLvlEvent;

protected:
    void OnConfirmationSuccessful(const std::string& answer) override;
};

class GameDailyBonusEvent final : public GameEvent {
public:
    static constexpr std::string_view X2_KEY = "x2";
    // The ad place number a doubled bonus names.
    static constexpr int32_t DOUBLE_AD_PLACE = 7;

    GameDailyBonusEvent(int32_t userId, int32_t eventId)
        : GameEvent(userId, eventId, GameEventType::DailyBonus) {}
    void SetData(int32_t vcur, int32_t rcur, int32_t day);
    void SetDouble(bool isDouble);
    bool IsX2() const { return _isX2; }
    int32_t Multiplier() const { return _multiplier; }
    // 1 soft currency, 2 hard currency, 3 the day; "x2" once set.
    const std::map<std::string, int32_t>& EventItems() const { return _items; }
    int32_t Item(const std::string& key) const;
    std::string ToString() const override;
    void Confirm() override;

    int32_t VCur = 0;
    int32_t RCur = 0;
    int32_t Day = 0;

protected:
    void OnConfirmationSuccessful(const std::string& answer) override;

private:
    std::map<std::string, int32_t> _items;
    bool _isX2 = false;
    int32_t _multiplier = 1;
};

class GameAddBattleChestEvent final : public GameEvent {
public:
    GameAddBattleChestEvent(int32_t userId, int32_t eventId)
        : GameEvent(userId, eventId, GameEventType::AddBattleChest) {}
    std::string ToString() const override;

protected:
    void OnConfirmationSuccessful(const std::string& answer) override;
};

class GameEventsManager final : public engine::Component {
public:
    using EventPtr = std::shared_ptr<GameEvent>;

    static GameEventsManager* Instance();

    engine::Event<bool, const std::string&, GameEvent&> OnEventProcessingDone;

    // Skipped when the type's list holds an event of the same id.
    void AddToList(const EventPtr& event);
    EventPtr Get(GameEventType type, int index) const;
    int GetCount(GameEventType type) const;
    bool RemoveFromList(const GameEvent& event);
    bool RemoveFromList(GameEventType type, int index);
    bool RemoveAllFromList(GameEventType type);

    void Confirm(const EventPtr& event);
    void Confirm(GameEventType type);
    void Confirm(const std::vector<EventPtr>& events);
    void ConfirmAll();

    // Every pending event, list by list.
    std::vector<EventPtr> Pending() const;

    void Dispose();
    void Start() override;

private:
    engine::Task Process();
    void OnResult(bool success, GameEvent& event, const std::string& result);

    mutable std::mutex _eventsLock;
    std::map<GameEventType, std::vector<EventPtr>> _events;
    std::mutex _queueLock;
    std::deque<EventPtr> _queue;
    engine::TaskHandle _loop;
    engine::Subscriptions _current;
};
