/*
 * Keeps two process-wide callbacks through which the soldier reaches the battle HUD and the firing
 * controller. Installers assign them through HudSlot and FiringSlot. Hud and Firing call the
 * stored function on each read and keep no pointer, while an empty slot gives null and a single
 * report.
 */
#include "game/soldier/control/soldier_hooks.h"

#include <array>

#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

namespace {

struct Slots {
    std::function<SoldierHud*()> hud;
    std::function<SoldierFiring*()> firing;
    std::array<bool, static_cast<size_t>(SoldierHooks::EmptySlot::Count)> reported{};
};

Slots& TheSlots() {
    static Slots slots;
    // The reset also clears the reported flags, so a slot left empty afterwards is reported again.
    static const engine::StaticReset reset{"SoldierHooks.slots", [] { slots = Slots{}; }};
    return slots;
}

[[maybe_unused]] const bool kDeclared[] = {
    Wiring::DeclareSlot("SoldierHooks::HudSlot", "battle_ui",
                        [] { return static_cast<bool>(TheSlots().hud); }),
    Wiring::DeclareSlot("SoldierHooks::FiringSlot", "weapons",
                        [] { return static_cast<bool>(TheSlots().firing); }),
};

}  // namespace

std::function<SoldierHud*()>& SoldierHooks::HudSlot() {
    return TheSlots().hud;
}

std::function<SoldierFiring*()>& SoldierHooks::FiringSlot() {
    return TheSlots().firing;
}

SoldierHud* SoldierHooks::Hud() {
    Slots& s = TheSlots();
    if (!s.hud) {
        ReportEmptyOnce(EmptySlot::Hud, "SoldierHooks::HudSlot",
                        "the soldier's reading of the battle HUD");
        return nullptr;
    }
    // A filled slot may still answer null, and that passes to the caller without a report.
    return s.hud();
}

SoldierFiring* SoldierHooks::Firing() {
    Slots& s = TheSlots();
    if (!s.firing) {
        ReportEmptyOnce(EmptySlot::Firing, "SoldierHooks::FiringSlot",
                        "the soldier's reading of the firing controller");
        return nullptr;
    }
    return s.firing();
}

void SoldierHooks::ReportEmptyOnce(EmptySlot slot, const char* name, const char* what) {
    // Each slot has its own flag, so reporting an empty HUD slot does not silence the firing slot.
    bool& reported = TheSlots().reported[static_cast<size_t>(slot)];
    if (reported)
        return;
    reported = true;
    Wiring::ReportEmpty(name, what);
}
