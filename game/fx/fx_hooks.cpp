/*
 * Holds the callbacks through which effects reach the layers above them, and declares each to the
 * wiring with the owner expected to fill it. A static reset empties them all, so owners have to
 * install them again afterwards. Only the network clock is read through a checked accessor here.
 */
#include "game/fx/fx_hooks.h"

#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

std::function<int64_t()> FxHooks::networkTimeMs;
std::function<void(int32_t, float)> FxHooks::showImpact;
std::function<void(engine::GameObject*, engine::MaterialPtr)> FxHooks::setClothingMaterial;
std::function<void(engine::GameObject*)> FxHooks::revertClothing;
std::function<void(engine::GameObject*)> FxHooks::invertBillboard;
std::function<MuzzleEffectRange*()> FxHooks::muzzleEffectRange;

namespace {
const engine::StaticReset kReset{"FxHooks", [] {
                                     FxHooks::networkTimeMs = nullptr;
                                     FxHooks::showImpact = nullptr;
                                     FxHooks::setClothingMaterial = nullptr;
                                     FxHooks::revertClothing = nullptr;
                                     FxHooks::invertBillboard = nullptr;
                                     FxHooks::muzzleEffectRange = nullptr;
                                 }};

// The slot's text name is made from the member's own name, so the two cannot drift apart. The
// lambda tests the hook when it is called, since at declaration nothing is installed yet.
#define FX_SLOT(name, owner) \
    Wiring::DeclareSlot("FxHooks::" #name, owner, [] { return static_cast<bool>(FxHooks::name); })
[[maybe_unused]] const bool kDeclared[] = {
    FX_SLOT(networkTimeMs, "battle"),
    FX_SLOT(showImpact, "battle_ui"),
    FX_SLOT(setClothingMaterial, "soldier/appearance"),
    FX_SLOT(revertClothing, "soldier/appearance"),
    FX_SLOT(invertBillboard, "battle_ui"),
    FX_SLOT(muzzleEffectRange, "weapons"),
};
#undef FX_SLOT
}  // namespace

int64_t FxHooks::NetworkTimeMs() {
    if (!networkTimeMs) {
        Wiring::ReportEmpty("FxHooks::networkTimeMs", "the network time");
        // Zero stands in for the clock, so callers can go on calculating.
        return 0;
    }
    return networkTimeMs();
}
