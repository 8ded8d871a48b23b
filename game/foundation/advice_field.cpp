/*
 * Sets the label's localisation term on every enable; an unset label is skipped.
 */
#include "game/foundation/advice_field.h"

#include "engine/ui/ui_localize.h"

namespace GameUI::Additional {

void AdviceField::OnEnable() {
    if (engine::ui::UILocalize* loc = _tipLoc.Get())
        loc->SetTerm(TipsManager::GetTip(_category));
}

}  // namespace GameUI::Additional
