#pragma once
// Writing a popup's texts: by term through a label's localiser, or as plain
// text with the localiser switched off so that showing the popup again or a
// language change does not write the term's text over it.

#include <string>
#include <string_view>

namespace engine::ui {
class UILabel;
class UILocalize;
}  // namespace engine::ui

namespace GameUI {

// Both read the label's colour and style markup as markup.
// Switches the localiser on and sets its term; nothing without one.
void SetTerm(engine::ui::UILocalize* localize, const std::string& term);
// Switches the localiser off (when given) and writes the text into the label
// (when given; else into the localiser's own label).
void SetPlainText(engine::ui::UILocalize* localize, engine::ui::UILabel* label,
                  const std::string& text);

// The plain form of what a player wrote (names, clan names, clan tags, chat):
// every label, term parameter and composed text shows it through this, so
// markup in it is shown as written and never read.
std::string PlayerText(std::string_view text);

}  // namespace GameUI
