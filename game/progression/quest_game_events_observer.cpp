/*
 * Carries battle events from the shared feed to the contracts' single handler. Create makes the
 * scene object, stores the handler and starts a task that waits for the roster; only then are the
 * feed's two events subscribed. Frags and score rows are filtered here and passed on inside a
 * std::any, tagged with the contract type they concern. The file also declares the feed's slots
 * and events to Wiring, so that their state can be queried.
 */
#include "game/progression/quest_game_events_observer.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "game/foundation/battle_scene_loader.h"
#include "game/foundation/wiring.h"
#include "game/net/auth.h"

namespace Quests {

namespace {

// Values of the room's game mode for which score updates are passed on.
constexpr uint8_t kCaptureTheFlag = 4;
constexpr uint8_t kControlPoints = 8;

// Holds the reference behind Current and Create. The reset registered beside it empties the
// reference, so that a later Create can start afresh.
engine::Ref<QuestGameEventsObserver>& CurrentRef() {
    static engine::Ref<QuestGameEventsObserver> current;
    static engine::StaticReset reset{"QuestGameEventsObserver", [] { current = {}; }};
    return current;
}

}  // namespace

QuestBattleFeed* QuestBattleFeed::Instance() {
    return engine::LazyInstance<QuestBattleFeed>();
}

namespace {
// The slot is looked at when Wiring calls the lambda, not when it is declared; a std::function
// converts to true once it is filled.
#define FEED_SLOT(name)                                      \
    Wiring::DeclareSlot("QuestBattleFeed::" #name, "battle", \
                        [] { return static_cast<bool>(QuestBattleFeed::Instance()->name); })
// The contracts' observer subscribes only once a battle's roster is ready, so
// at the menu these are heard when the set-up installed the battle step that
// creates the observer.
#define FEED_EVENT(name)                                                          \
    Wiring::DeclareEvent("QuestBattleFeed::" #name, "battle", "progression", [] { \
        return !QuestBattleFeed::Instance()->name.Empty() ||                      \
               static_cast<bool>(BattleSceneLoader::createContractObserver);      \
    })
// Nothing reads this array: initialising it is what runs the declarations, at program start.
[[maybe_unused]] const bool kDeclared[] = {
    FEED_SLOT(IsRosterReady), FEED_SLOT(LocalUserId), FEED_SLOT(RoomMapId),
    FEED_SLOT(RoomGameMode),  FEED_EVENT(OnAddFrag),  FEED_EVENT(OnUserGameScoreUpdated),
};
#undef FEED_SLOT
#undef FEED_EVENT
}  // namespace

int32_t QuestBattleFeed::LocalUser() const {
    return LocalUserId ? LocalUserId() : static_cast<int32_t>(Auth::UserID());
}

QuestGameEventsObserver* QuestGameEventsObserver::Current() {
    return CurrentRef().Get();
}

QuestGameEventsObserver* QuestGameEventsObserver::Create(QuestEvent handler) {
    // The existing observer keeps its own handler; the one passed in is dropped.
    if (auto* existing = Current()) {
        engine::Log::Error("QuestGameEventsObserver instance already have been created.");
        return existing;
    }
    engine::GameObject* go = engine::GameObject::Create("QuestGameEventsObserver");
    auto* observer = go->AddComponent<QuestGameEventsObserver>();
    CurrentRef() = observer;
    // The handler goes in before Subscribe, because an event that finds no handler is lost.
    observer->InitCallback(std::move(handler));
    observer->Subscribe();
    return observer;
}

void QuestGameEventsObserver::Subscribe() {
    // Stops an earlier wait, so that calling this twice does not leave two tasks that both
    // subscribe.
    StopTask(_wait);
    _wait = StartTask(WaitAndSubscribe());
}

engine::Task QuestGameEventsObserver::WaitAndSubscribe() {
    auto* feed = QuestBattleFeed::Instance();
    co_await engine::Until([feed] { return feed->RosterReady(); });
    // Drops the subscriptions of an earlier run; otherwise each event would reach the handler
    // twice.
    _feed.Clear();
    _feed += feed->OnAddFrag.Subscribe(
        [this](const std::vector<QuestFrag>& frags) { OnAddFrag(frags); });
    _feed += feed->OnUserGameScoreUpdated.Subscribe(
        [this](const QuestScoreRow& row) { OnUserGameScoreUpdated(row); });
}

// Frags of all players pass, assists included, so telling whose kill it was is left to the
// handler.
void QuestGameEventsObserver::OnAddFrag(const std::vector<QuestFrag>& frags) const {
    for (const QuestFrag& frag : frags)
        if (!frag.IsSuicide)
            CallQuestEventHandler(QuestType::Kill, frag);
}

void QuestGameEventsObserver::OnUserGameScoreUpdated(const QuestScoreRow& row) const {
    // The mode is compared as a whole, not by bits: 4 and 8 pass, 12 does not. An unfilled
    // RoomGameMode slot gives 0, and nothing is passed on.
    const uint8_t mode = QuestBattleFeed::Instance()->GameMode();
    if (mode == kControlPoints || mode == kCaptureTheFlag)
        CallQuestEventHandler(QuestType::GameMode, row);
}

// The type tells what the std::any holds: a QuestFrag for Kill, a QuestScoreRow for GameMode. A
// handler must cast to exactly that type.
void QuestGameEventsObserver::CallQuestEventHandler(QuestType type, const std::any& data) const {
    if (_handler)
        _handler(type, data);
}

// The subscribed lambdas hold this observer's bare pointer, so they must be gone before it is.
void QuestGameEventsObserver::OnDestroy() {
    _feed.Clear();
}

}  // namespace Quests
