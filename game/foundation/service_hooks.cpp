#include "game/foundation/service_hooks.h"

#include "engine/core/statics.h"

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
}  // namespace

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
