/*
 * Gives the hooks their storage, declares each one to Wiring under its owning folder, and empties
 * them all on a static reset. The declarations run during static initialisation, before subsystems
 * start, and hold only a probe, so they stay valid while hooks are filled and emptied.
 */
#include "game/foundation/service_hooks.h"

#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

std::function<void()> ServiceHooks::adsInitialize;
std::function<bool(AdPlace)> ServiceHooks::adsHave;
std::function<bool(AdPlace, std::function<void(AdShowResult)>)> ServiceHooks::adsShow;
std::function<void()> ServiceHooks::adsRewardLeaveBattle;
std::function<void(FirstEntranceStep, const std::string&)> ServiceHooks::firstEntranceEvent;
std::function<SilentSignInHelper*()> ServiceHooks::createSilentSignIn;
std::function<void(bool)> ServiceHooks::hubSilenceMode;
std::function<bool()> ServiceHooks::battleRunning;
std::function<void()> ServiceHooks::battleLeaveRoomByUser;
std::function<std::optional<int32_t>()> ServiceHooks::battleHudState;
std::function<std::optional<int32_t>()> ServiceHooks::battleEarnedExp;

namespace {
const engine::StaticReset kReset{"ServiceHooks", [] { ServiceHooks::Reset(); }};

// One name yields both the label and the member that is read, so the two cannot drift apart. The
// probe reads the hook when called, not when declared.
#define SERVICE_SLOT(name, owner)                      \
    Wiring::DeclareSlot("ServiceHooks::" #name, owner, \
                        [] { return static_cast<bool>(ServiceHooks::name); })
// The array exists for the calls in its initialiser; its values are not read.
[[maybe_unused]] const bool kDeclared[] = {
    SERVICE_SLOT(adsInitialize, "scenes"),
    SERVICE_SLOT(adsHave, "scenes"),
    SERVICE_SLOT(adsShow, "scenes"),
    SERVICE_SLOT(adsRewardLeaveBattle, "scenes"),
    SERVICE_SLOT(firstEntranceEvent, "scenes"),
    SERVICE_SLOT(createSilentSignIn, "scenes"),
    SERVICE_SLOT(hubSilenceMode, "scenes"),
    SERVICE_SLOT(battleRunning, "battle"),
    SERVICE_SLOT(battleLeaveRoomByUser, "battle"),
    // The battle state machine is the battle HUD's.
    SERVICE_SLOT(battleHudState, "battle_ui"),
    SERVICE_SLOT(battleEarnedExp, "battle"),
};
#undef SERVICE_SLOT
}  // namespace

// A new hook needs a line here as well as a SERVICE_SLOT entry. Without it the old callback, and
// whatever it captured, would survive the reset.
void ServiceHooks::Reset() {
    adsInitialize = nullptr;
    adsHave = nullptr;
    adsShow = nullptr;
    adsRewardLeaveBattle = nullptr;
    firstEntranceEvent = nullptr;
    createSilentSignIn = nullptr;
    hubSilenceMode = nullptr;
    battleRunning = nullptr;
    battleLeaveRoomByUser = nullptr;
    battleHudState = nullptr;
    battleEarnedExp = nullptr;
}
