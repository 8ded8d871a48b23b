#include "game/equipment_ui/equipment_ui_services.h"

#include "engine/core/game_object.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/profile/character_summary_manager.h"

namespace {

CharacterSummary::CharacterSummaryManager* Summary() {
    return CharacterSummary::CharacterSummaryManager::Instance();
}

// The summary computes the tried values of what the menu soldier tries on,
// and forgets them when the soldier is dressed from the real outfit again.
// The handlers live in the previewer's own events, so they go with it.
void FollowThePreviewer(bool ready) {
    MainMenuCharacterPreviewer* previewer = MainMenuCharacterPreviewer::Instance();
    if (!ready || !previewer)
        return;
    previewer->DefaultViewSettedEvent +=
        [] { Summary()->CharacterPreviewer_DefaultViewSettedEvent(); };
    previewer->AdditionalViewDressedUpEvent +=
        [](const std::shared_ptr<Wear>& newWear, const std::shared_ptr<Wear>&) {
            Summary()->CharacterPreviewer_AdditionalViewDressedUpEvent(newWear);
        };
    previewer->AdditionalViewDressedUpAssemblageEvent +=
        [](const std::shared_ptr<Assemblage>& set) {
            Summary()->CharacterPreviewer_AdditionalViewDressedUpAssemblageEvent(set);
        };
}

}  // namespace

void EquipmentUiServices::Install() {
    MainMenuCharacterPreviewer::OnStateChanged() += FollowThePreviewer;
}
