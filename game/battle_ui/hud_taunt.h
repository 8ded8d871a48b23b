#pragma once
// HUDTaunt: the HUD's heal-taunt button. It shows only when the local player
// has a taunt in his first slot, starts it through the firing controller and
// fills while the taunt cools down; it is enabled again once it is ready.

#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"

namespace engine {
class GameObject;
namespace ui {
class UIButton;
class UISprite;
}  // namespace ui
}  // namespace engine

namespace GameUI {

class HUDController;

namespace HUD {

class HUDTaunt final : public BaseHUDObject {
public:
    HUDTaunt() = default;
    HUDTaunt(const HUDTaunt&) = default;

    engine::Ref<engine::ui::UIButton> _tauntBtn;
    engine::Ref<engine::ui::UISprite> _tauntBtnSprite;
    engine::Ref<engine::GameObject> _inactiveStateObj;

    // Active exactly when the local player has a taunt in slot 0.
    void Init();
    // The button's click: the taunt of slot 0, then an empty fill.
    void PlayTaunt();
    // The fill; the inactive look while under 0.99.
    void UpdateTauntProgress(float progress);
    // Enabled only when ready; changed only when it differs.
    void UpdateTauntBtnState(bool state);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace HUD

// The taunt button under the HUD's root, bound to its controller.
void BuildTauntButton(engine::GameObject* hudRoot, HUDController* controller);

}  // namespace GameUI
