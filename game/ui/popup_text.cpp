/*
 * Both writers end at a label with markup switched on, one through the localiser's term and one
 * directly, so player-written parts have to go through the escaping function before they reach
 * either.
 */
#include "game/ui/popup_text.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_text.h"

namespace GameUI {

void SetTerm(engine::ui::UILocalize* localize, const std::string& term) {
    if (!localize)
        return;
    // A localiser with no label beside it still gets its term.
    if (auto* label = localize->GetComponent<engine::ui::UILabel>())
        label->SetSupportEncoding(true);
    localize->SetEnabled(true);
    localize->SetTerm(term);
}

namespace {

void WriteText(engine::ui::UILocalize* localize, engine::ui::UILabel* label,
               const std::string& text) {
    if (localize) {
        localize->SetEnabled(false);
        // The localiser's own label is only a fallback; a label passed in wins.
        if (!label)
            label = localize->GetComponent<engine::ui::UILabel>();
    }
    if (!label)
        return;
    label->SetSupportEncoding(true);
    label->SetText(text);
}

}  // namespace

void SetPlainText(engine::ui::UILocalize* localize, engine::ui::UILabel* label,
                  const std::string& text) {
    WriteText(localize, label, text);
}

std::string PlayerText(std::string_view text) {
    return engine::ui::UIText::EscapeSymbols(text);
}

}  // namespace GameUI
