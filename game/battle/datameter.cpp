/*
 * Averages the public static counters over the player count and formats them into three text
 * lines. Report reads the counters without clearing them, so once the period has passed each call
 * rewrites the lines until Reset moves the start time. The lines are kept for Lines() and also
 * handed to the overlay slot when one is filled.
 */
#include "game/battle/datameter.h"

#include "engine/core/statics.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/wiring.h"

bool Datameter::enabled = false;
ShotStatistics Datameter::Shots;
int32_t Datameter::MovementCounter = 0;
int32_t Datameter::AnimationCounter = 0;
float Datameter::AnimationSizeCounter = 0;
float Datameter::NetworkSizeCounter = 0;
int32_t Datameter::JumpCrouchCounter = 0;
int32_t Datameter::TextureCounter = 0;
float Datameter::TextureSizeCounter = 0;
float Datameter::MovementSizeCounter = 0;
int64_t Datameter::_lastReset = 0;

namespace {

// A function-local static is built on first use, so it is ready whatever order the static objects
// of the program are initialised in.
std::array<std::string, 3>& LastLines() {
    static std::array<std::string, 3> lines;
    return lines;
}

const engine::StaticReset kReset{"Datameter", [] {
                                     Datameter::enabled = false;
                                     // Cleared separately, because Reset leaves the shot
                                     // statistics alone.
                                     Datameter::Shots = {};
                                     Datameter::Reset(0);
                                     LastLines() = {};
                                     Datameter::DebugLineSlot() = nullptr;
                                 }};

// The developer overlay belongs to the staff tools.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("Datameter::DebugLineSlot", "tools/overlays",
                        [] { return static_cast<bool>(Datameter::DebugLineSlot()); });

}  // namespace

std::function<void(int32_t, const std::string&)>& Datameter::DebugLineSlot() {
    static std::function<void(int32_t, const std::string&)> slot;
    return slot;
}

const std::array<std::string, 3>& Datameter::Lines() {
    return LastLines();
}

int32_t Datameter::PSC(float value, int32_t players) {
    // Avoids dividing by zero, whose result could not be converted to an integer.
    if (NetworkSizeCounter == 0)
        return 0;
    // The value is per player, so it is multiplied back by the player count before being compared
    // with the total.
    return RV(value * 100.0f * static_cast<float>(players) / NetworkSizeCounter);
}

bool Datameter::Report(int32_t players, int64_t nowTicks) {
    // The period must be exceeded, not just reached. Refusing a count of 0 or less also protects
    // the divisions below.
    if (!enabled || nowTicks - _lastReset <= LAG_PERIOD || players <= 0)
        return false;
    const float n = static_cast<float>(players);
    // Fractions are dropped here and again in PSC: a shot size of 250 over 4 players gives 62, and
    // against a network total of 1000 that shows as 24 percent.
    const int32_t shot = RV(Shots.ShotSizeCounter / n);
    const int32_t animation = RV(AnimationSizeCounter / n);
    const int32_t move = RV(MovementSizeCounter / n);
    const int32_t network = RV(NetworkSizeCounter / n);
    std::array<std::string, 3>& lines = LastLines();
    // These are integer divisions, so 7 shots among 4 players print as 1.
    lines[0] = game::FormatComposite(
        "Shots:{0} Explosions:{1} AnimationKeys:{2} JumpCrouchStates:{3} PositionsUDP:{4}",
        Shots.ShotCounter / players, Shots.ExplosionCounter / players, AnimationCounter / players,
        JumpCrouchCounter / players, MovementCounter / players);
    lines[1] = game::FormatComposite("SIZES Shot:{0} Animation:{1} Move:{2} Network:{3}", shot,
                                     animation, move, network);
    lines[2] = game::FormatComposite(
        "SIZES% Shot:{0} Animation:{1} Move:{2} Network:{3}",
        PSC(static_cast<float>(shot), players), PSC(static_cast<float>(animation), players),
        PSC(static_cast<float>(move), players), PSC(static_cast<float>(network), players));
    if (DebugLineSlot())
        for (int32_t i = 0; i < 3; ++i)
            DebugLineSlot()(i, lines[static_cast<size_t>(i)]);
    return true;
}

void Datameter::Reset(int64_t nowTicks) {
    _lastReset = nowTicks;
    MovementCounter = 0;
    AnimationCounter = 0;
    AnimationSizeCounter = 0;
    NetworkSizeCounter = 0;
    JumpCrouchCounter = 0;
    TextureCounter = 0;
    TextureSizeCounter = 0;
    MovementSizeCounter = 0;
}
