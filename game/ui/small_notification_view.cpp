/*
 * Feeds one count to a badge object and a label, skipping whichever handle is empty.
 */
#include "game/ui/small_notification_view.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "game/ui/ref_remap.h"

void SmallNotificationView::SetCount(int32_t count) {
    if (engine::GameObject* badge = _MainObj.Get())
        badge->SetActive(count > 0);
    if (engine::ui::UILabel* label = _countLabel.Get())
        label->SetText(std::to_string(count));
}

// Without this remapping a copy would go on driving the template's label and badge.
void SmallNotificationView::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_countLabel, map);
    GameUI::RemapRef(_MainObj, map);
}
