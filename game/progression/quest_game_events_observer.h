#pragma once
// QuestGameEventsObserver: the contracts' listener in one battle scene, on
// a scene object of its name. Once the battle's roster is ready it hands
// every frag that is not a suicide (Kill) and, in flag and control-point
// battles, every score update (GameMode) to its handler; it goes with its
// scene, and the next battle makes a new one.

#include <any>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/progression/quest.h"
#include "game/progression/quest_battle_feed.h"

namespace Quests {

class QuestGameEventsObserver final : public engine::Component {
public:
    using QuestEvent = std::function<void(QuestType type, const std::any& data)>;

    // The observer of the current battle scene, made unless one still
    // exists (that one stays, with an error line).
    static QuestGameEventsObserver* Create(QuestEvent handler);
    static QuestGameEventsObserver* Current();

    QuestGameEventsObserver() = default;
    // A copy listens to nothing until it subscribes itself.
    QuestGameEventsObserver(const QuestGameEventsObserver& other)
        : engine::Component(other), _handler(other._handler) {}

    void InitCallback(QuestEvent handler) { _handler = std::move(handler); }
    // Starts the wait for the roster and the subscription again.
    void Subscribe();
    void CallQuestEventHandler(QuestType type, const std::any& data) const;

protected:
    void OnDestroy() override;

private:
    engine::Task WaitAndSubscribe();
    void OnAddFrag(const std::vector<QuestFrag>& frags) const;
    void OnUserGameScoreUpdated(const QuestScoreRow& row) const;

    QuestEvent _handler;
    engine::TaskHandle _wait;
    engine::Subscriptions _feed;
};

}  // namespace Quests
