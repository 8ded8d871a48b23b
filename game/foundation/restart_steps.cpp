/*
 * Keeps one callback per restart step and one text callback per reportable object, in two arrays
 * indexed by enum value. Subsystems fill entries with Set and SetDescriber; Get and Describe read
 * them back, giving an empty result for a bad index or an unfilled entry. During static
 * initialisation each entry with an owning folder is declared to Wiring with a probe that tells
 * whether it is filled. A static reset empties both arrays but leaves those declarations alone.
 */
#include "game/foundation/restart_steps.h"

#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

namespace {

struct Slots {
    std::array<RestartSteps::Action, kRestartStepCount> actions;
    std::array<RestartSteps::Describer, kRestartObjectCount> describers;
};

// Built on first use, so a caller running during another file's static initialisation still finds
// constructed arrays. The reset is registered by that same first call.
Slots& S() {
    static Slots s;
    static engine::StaticReset reset("RestartSteps", [] { s = Slots{}; });
    return s;
}

// Indexed by the enum value, so the order here and in the owner table must follow RestartStep.
constexpr std::string_view kNames[kRestartStepCount] = {
    "EnableLog",     "Durations",       "Leagues",           "NewItemMarkers",
    "ConnectionHub", "Battle",          "PersistentObjects", "BankCatalogue",
    "LoadScene",     "HubConnectAgain", "GameEvents",        "Profile",
};

// The folder of game/ whose install function fills each step and describer.
constexpr std::string_view kStepOwners[kRestartStepCount] = {
    "",       "scenes", "progression", "scenes", "scenes",  "battle", "",
    "scenes", "",       "scenes",      "scenes", "profile",
};
constexpr std::string_view kObjectNames[kRestartObjectCount] = {
    "DurationManager",
    "LeagueManager",
    "ConnectionManager",
    "GameHUD",
    "BattleServerConnectionController",
    "GameUIManager",
    "BankManager",
};
constexpr std::string_view kObjectOwners[kRestartObjectCount] = {
    // GameHUD is the battle UI's.
    "profile", "progression", "scenes", "battle_ui", "battle", "battle_ui", "scenes",
};

bool DeclareSlots() {
    // An empty owner marks a step that is not declared. These are the same three steps that
    // IsOwnStep names, and the two must stay in agreement.
    for (size_t i = 0; i < kRestartStepCount; ++i)
        if (!kStepOwners[i].empty())
            Wiring::DeclareSlot("RestartStep::" + std::string(kNames[i]),
                                std::string(kStepOwners[i]),
                                [i] { return static_cast<bool>(S().actions[i]); });
    // The probe captures the index and looks at the slot when called, so a slot filled after this
    // declaration is seen.
    for (size_t i = 0; i < kRestartObjectCount; ++i)
        Wiring::DeclareSlot("RestartSteps describer " + std::string(kObjectNames[i]),
                            std::string(kObjectOwners[i]),
                            [i] { return static_cast<bool>(S().describers[i]); });
    return true;
}
[[maybe_unused]] const bool kDeclared = DeclareSlots();

}  // namespace

std::string_view RestartStepName(RestartStep step) {
    const auto i = static_cast<size_t>(step);
    return i < kRestartStepCount ? kNames[i] : std::string_view("?");
}

bool RestartSteps::IsOwnStep(RestartStep step) {
    return step == RestartStep::EnableLog || step == RestartStep::PersistentObjects ||
           step == RestartStep::LoadScene;
}

bool RestartSteps::Set(RestartStep step, Action action) {
    const auto i = static_cast<size_t>(step);
    if (i >= kRestartStepCount || IsOwnStep(step))
        return false;
    S().actions[i] = std::move(action);
    return true;
}

// Goes through Set, so clearing one of the foundation's own steps changes nothing.
void RestartSteps::Clear(RestartStep step) {
    Set(step, nullptr);
}

bool RestartSteps::IsSet(RestartStep step) {
    return static_cast<bool>(Get(step));
}

// The reference points into the shared table, so a later Set, Clear or reset changes what its
// holder sees. For the foundation's own steps it is an empty function, because Set refuses them;
// test before calling.
const RestartSteps::Action& RestartSteps::Get(RestartStep step) {
    static const Action kNone;
    const auto i = static_cast<size_t>(step);
    return i < kRestartStepCount ? S().actions[i] : kNone;
}

void RestartSteps::SetDescriber(RestartObject object, Describer describer) {
    const auto i = static_cast<size_t>(object);
    if (i < kRestartObjectCount)
        S().describers[i] = std::move(describer);
}

std::string RestartSteps::Describe(RestartObject object) {
    const auto i = static_cast<size_t>(object);
    if (i >= kRestartObjectCount || !S().describers[i])
        return {};
    // A describer that throws counts as an absent object, so one failing description cannot break
    // the report being put together.
    try {
        return S().describers[i]();
    } catch (...) {
        return {};
    }
}
