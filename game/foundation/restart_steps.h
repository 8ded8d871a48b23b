#pragma once
// The steps of a game restart, in their fixed order. Foundation runs the
// engine's log switch, the destruction of the marked persistent objects and
// the scene load itself; every other step belongs to a subsystem above it,
// which fills its slot when it starts. However late a slot is filled, it
// runs at its place in the order. A step's action does nothing when its
// object does not exist. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class RestartStep : uint8_t {
    EnableLog = 0,      // the engine's log output back on
    Durations,          // DurationManager.Clean
    Leagues,            // LeagueManager.Clean
    NewItemMarkers,     // NewlyAddedItemsManager.Clean
    ConnectionHub,      // silence mode on, then disconnect every realtime connection
    Battle,             // HUD state Load, the battle room left, the battle UI unsubscribed
    PersistentObjects,  // NeedDestroy on every DontDestroyOnLoadObject
    BankCatalogue,      // BankManager.Clear
    LoadScene,          // "FirstLoadingPerfomance" (full) or "FirstLoadingMain"
    HubConnectAgain,    // the hub connects its servers at the next menu start
    GameEvents,         // GameEventsManager.Dispose
    Profile,            // LocalUser.Clean
};
inline constexpr size_t kRestartStepCount = 12;
std::string_view RestartStepName(RestartStep step);

// Objects a failure report names, each as its subsystem describes it
// (empty where absent).
enum class RestartObject : uint8_t {
    DurationManager = 0,
    LeagueManager,
    ConnectionManager,
    GameHUD,
    BattleServerConnectionController,
    GameUIManager,
    BankManager,
};
inline constexpr size_t kRestartObjectCount = 7;

class RestartSteps {
public:
    using Action = std::function<void()>;
    // Fills a subsystem's slot (replacing what it held); the foundation's
    // own steps cannot be replaced and are refused with false.
    static bool Set(RestartStep step, Action action);
    static void Clear(RestartStep step);
    static bool IsSet(RestartStep step);
    static const Action& Get(RestartStep step);

    using Describer = std::function<std::string()>;
    static void SetDescriber(RestartObject object, Describer describer);
    static std::string Describe(RestartObject object);

    static bool IsOwnStep(RestartStep step);
};
