#include "game/ui/popup_text.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"

namespace GameUI {

void SetTerm(engine::ui::UILocalize* localize, const std::string& term) {
    if (!localize) return;
    localize->SetEnabled(true);
    localize->SetTerm(term);
}

void SetPlainText(engine::ui::UILocalize* localize, engine::ui::UILabel* label,
                  const std::string& text) {
    if (localize) {
        localize->SetEnabled(false);
        if (!label) label = localize->GetComponent<engine::ui::UILabel>();
    }
    if (label) label->SetText(text);
}

}  // namespace GameUI
