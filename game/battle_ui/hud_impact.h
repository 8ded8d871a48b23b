#pragma once
// HUDImpact: the icons of the status effects on the local soldier (burning,
// bleeding, poison, electric shock, frost, biohazard, stun, the respawn
// shield), each shown for a time and stacked in a grid of columns.
// HUDOverlay: the blood and zombie screen overlays. HUDHealthBars: health
// and armour.

#include <array>
#include <cstdint>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/fresh.h"

namespace engine::ui {
class UIWidget;
class UILabel;
}  // namespace engine::ui

namespace GameUI::HUD {

class HUDImpact final : public BaseHUDObject {
public:
    enum class GUIImpact : int32_t {
        Fire = 1,
        Blood = 2,
        Poison = 3,
        Electro = 4,
        Frost = 5,
        Biohazard = 6,
        Stunning = 7,
        RespawnShield = 8,
    };
    static constexpr int32_t kKinds = 8;
    static const char* KindName(GUIImpact kind);
    // Shown for two seconds when no time is given.
    static constexpr float kDefaultSeconds = 2.0f;

    HUDImpact() = default;
    HUDImpact(const HUDImpact&) = default;

    int32_t _maxColumnCount = 2;
    float _padding = 20.0f;

    // A time of 0 hides the icon at the next check.
    void Show(GUIImpact kind, float seconds);
    void Hide(GUIImpact kind);
    bool IsShown(GUIImpact kind) const;
    engine::GameObject* Icon(GUIImpact kind) const;

protected:
    void Awake() override;
    void FixedUpdate() override;

private:
    void Reposition();
    static size_t Index(GUIImpact kind) { return static_cast<size_t>(kind) - 1; }

    std::array<engine::Ref<engine::ui::UIWidget>, kKinds> _icons{};
    std::array<double, kKinds> _offsetDisable{};
};

class HUDOverlay final : public BaseHUDObject {
public:
    HUDOverlay() = default;
    HUDOverlay(const HUDOverlay&) = default;

    engine::Ref<engine::GameObject> _bloodObj;
    engine::Ref<engine::GameObject> _zombieObj;
    engine::Ref<engine::ui::UIWidget> _bloodOverlayWidget;

    // Fits the zombie overlay to the screen's shape.
    void Init();
    // Shown exactly while above 0, at that strength.
    void SetBloodOverlay(float amount);
    void SetBloodOverlayState(bool state);
    void SetZombieOverlayState(bool state);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI::HUD

namespace GameUI::HUD {

// HUDHealthBars: the local soldier's health and armour (its energy) as
// numbers.
class HUDHealthBars final : public BaseHUDObject {
public:
    HUDHealthBars() = default;
    HUDHealthBars(const HUDHealthBars&) = default;

    engine::Ref<engine::ui::UILabel> _healtValue;
    engine::Ref<engine::ui::UILabel> _armorValue;

    // Without a local player yet, both wait once for the roster's notice.
    void UpdateHealth();
    void UpdateArmor();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void WaitForRoster();
    Fresh<engine::Subscription> _rosterInited;
};

}  // namespace GameUI::HUD
