/*
 * Drives three separate parts of the HUD on request. Status icons are found by name once and then
 * shown with a deadline that the fixed step checks; showing or hiding one lays out the grid again.
 * Screen overlays are merely switched, scaled or faded. The health and armour numbers are read
 * from the local player at each update call, and while he is missing one shared subscription to
 * the roster's notice repeats both updates.
 */
#include "game/battle_ui/hud_impact.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_widget.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI::HUD {
namespace {

// Ignores a missing object and one already in the wanted state, so callers may repeat a state
// freely.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

}  // namespace

// These are the names of the icon objects under this one, as Awake looks them up, so a changed
// string must be changed in the template too.
const char* HUDImpact::KindName(GUIImpact kind) {
    switch (kind) {
        case GUIImpact::Fire:
            return "Fire";
        case GUIImpact::Blood:
            return "Blood";
        case GUIImpact::Poison:
            return "Poison";
        case GUIImpact::Electro:
            return "Electro";
        case GUIImpact::Frost:
            return "Frost";
        case GUIImpact::Biohazard:
            return "Biohazard";
        case GUIImpact::Stunning:
            return "Stunning";
        case GUIImpact::RespawnShield:
            return "RespawnShield";
    }
    return "";
}

void HUDImpact::Awake() {
    for (int32_t k = 1; k <= kKinds; ++k) {
        const auto kind = static_cast<GUIImpact>(k);
        // A kind without a child or widget keeps a null icon, and the other methods then pass over
        // it.
        engine::Transform* child = transform()->Find(KindName(kind));
        auto* icon = child ? child->gameObject()->GetComponent<engine::ui::UIWidget>() : nullptr;
        if (icon)
            icon->SetEnabled(false);
        _icons[Index(kind)] = icon;
        _offsetDisable[Index(kind)] = 0;
    }
}

engine::GameObject* HUDImpact::Icon(GUIImpact kind) const {
    const int32_t k = static_cast<int32_t>(kind);
    // Checked before Index, which subtracts 1 into an unsigned size: a kind of 0 would give a huge
    // index.
    if (k < 1 || k > kKinds)
        return nullptr;
    engine::ui::UIWidget* icon = _icons[Index(kind)].Get();
    return icon ? icon->gameObject() : nullptr;
}

bool HUDImpact::IsShown(GUIImpact kind) const {
    const int32_t k = static_cast<int32_t>(kind);
    if (k < 1 || k > kKinds)
        return false;
    const engine::ui::UIWidget* icon = _icons[Index(kind)].Get();
    return icon && icon->enabled();
}

void HUDImpact::Show(GUIImpact kind, float seconds) {
    const int32_t k = static_cast<int32_t>(kind);
    engine::ui::UIWidget* icon = k >= 1 && k <= kKinds ? _icons[Index(kind)].Get() : nullptr;
    if (!icon)
        return;
    // An icon already visible keeps its place, so only a newly shown one needs the layout.
    if (!icon->enabled()) {
        icon->SetEnabled(true);
        Reposition();
    }
    // The latest call sets the deadline, even an earlier one. Shown at time 100 for 2 seconds, an
    // icon goes at the first fixed step after 102; a stored 0 is already past.
    _offsetDisable[Index(kind)] = seconds == 0 ? 0 : engine::Time::time() + seconds;
}

void HUDImpact::Hide(GUIImpact kind) {
    const int32_t k = static_cast<int32_t>(kind);
    engine::ui::UIWidget* icon = k >= 1 && k <= kKinds ? _icons[Index(kind)].Get() : nullptr;
    if (!icon)
        return;
    icon->SetEnabled(false);
    _offsetDisable[Index(kind)] = 0;
    Reposition();
}

void HUDImpact::FixedUpdate() {
    const double now = engine::Time::time();
    for (int32_t k = 1; k <= kKinds; ++k) {
        const auto kind = static_cast<GUIImpact>(k);
        if (IsShown(kind) && _offsetDisable[Index(kind)] < now)
            Hide(kind);
    }
}

// Packs the visible icons in the order of their kind values, not of their appearance, so hiding
// one closes its gap. With two columns the third visible icon takes column 0 of row 1.
void HUDImpact::Reposition() {
    int32_t column = 0;
    int32_t row = 0;
    for (int32_t k = 1; k <= kKinds; ++k) {
        engine::ui::UIWidget* icon = _icons[Index(static_cast<GUIImpact>(k))].Get();
        if (!icon || !icon->enabled())
            continue;
        engine::Transform* t = icon->transform();
        const glm::vec3 at = t->localPosition();
        t->SetLocalPosition(
            {-_padding * static_cast<float>(column), at.y, _padding * static_cast<float>(row)});
        // Compared for equality, so a column limit of 0 or less never wraps and leaves one endless
        // row.
        if (column + 1 == _maxColumnCount) {
            column = 0;
            ++row;
        } else {
            ++column;
        }
    }
}

void HUDOverlay::Init() {
    const float aspect =
        static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
    // The scale is 204.8 on a 4:3 screen and about 273 on a 16:9 one. It is worked out only here,
    // so a changed screen shape needs another call.
    const float scale = aspect / 1.3333334f * 2048.0f / 10.0f;
    if (engine::GameObject* zombie = _zombieObj.Get())
        zombie->transform()->SetLocalScale(glm::vec3(scale));
}

// At 0 or below the object is switched off and the widget keeps its last alpha, which
// SetBloodOverlayState(true) would then show again.
void HUDOverlay::SetBloodOverlay(float amount) {
    SetActive(_bloodObj.Get(), amount > 0);
    if (amount > 0)
        if (engine::ui::UIWidget* widget = _bloodOverlayWidget.Get())
            widget->SetAlpha(amount);
}

void HUDOverlay::SetBloodOverlayState(bool state) {
    SetActive(_bloodObj.Get(), state);
}

void HUDOverlay::SetZombieOverlayState(bool state) {
    SetActive(_zombieObj.Get(), state);
}

void HUDOverlay::OnCloned(const engine::CloneMap& map) {
    RemapRef(_bloodObj, map);
    RemapRef(_zombieObj, map);
    RemapRef(_bloodOverlayWidget, map);
}

// One subscription serves both numbers, so a second call while waiting does nothing. Without a
// roster there is nothing to wait on, and a later update call has to try again.
void HUDHealthBars::WaitForRoster() {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster || *_rosterInited)
        return;
    *_rosterInited = roster->PlayerManagerInitedAction.Subscribe([this] {
        // Dropped before the updates: if the local player is still missing they come back to
        // WaitForRoster, which returns early while a subscription is held.
        _rosterInited->Reset();
        UpdateArmor();
        UpdateHealth();
    });
}

void HUDHealthBars::UpdateHealth() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!local)
        return WaitForRoster();
    if (engine::ui::UILabel* label = _healtValue.Get())
        label->SetText(std::to_string(local->Health()));
}

void HUDHealthBars::UpdateArmor() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!local)
        return WaitForRoster();
    if (engine::ui::UILabel* label = _armorValue.Get())
        label->SetText(std::to_string(local->Energy()));
}

void HUDHealthBars::OnCloned(const engine::CloneMap& map) {
    RemapRef(_healtValue, map);
    RemapRef(_armorValue, map);
}

}  // namespace GameUI::HUD
