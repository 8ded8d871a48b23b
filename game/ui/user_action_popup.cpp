/*
 * Fills a popup with a player's name and id and sizes its back sprite to its buttons. RescalePopup
 * measures the grid as it stands at the call, so it has to run again after a change to the
 * buttons. The close button sets the default closing result before it destroys the popup.
 */
#include "game/ui/user_action_popup.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_sprite.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

void UserActionPopup::Fill(const std::string& userName, int32_t id) {
    if (engine::ui::UILabel* name = _userNameLabel.Get())
        name->SetText(PlayerText(userName));
    if (engine::ui::UILocalizeParams* params = _userIDLocParams.Get())
        params->SetParameterValue("value", std::to_string(id));
}

void UserActionPopup::RescalePopup() {
    engine::ui::UIGrid* grid = _btnsGrid.Get();
    engine::ui::UISprite* back = _mainBackSprite.Get();
    if (!grid || !back)
        return;
    // The bounds depend on where the buttons sit, so the grid is laid out before it is measured.
    grid->Reposition();
    const engine::ui::Bounds bounds =
        engine::ui::UIMath::CalculateRelativeWidgetBounds(grid->transform());
    // The padding is the total for both ends: buttons 400 high with the default 325 make the
    // sprite 725 high.
    back->SetHeight(static_cast<int32_t>(std::lround(bounds.size().y + _topAndBottomPadding)));
    engine::Transform* t = back->transform();
    glm::vec3 position = t->localPosition();
    position.y = _yPivot;
    t->SetLocalPosition(position);
}

void UserActionPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    SetClosingResult(DEFAULT_CLOSING_RESULT);
    Destroy();
}

void UserActionPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_userNameLabel, map);
    RemapRef(_userIDLocParams, map);
    RemapRef(_mainBackSprite, map);
    RemapRef(_btnsGrid, map);
}

}  // namespace GameUI
