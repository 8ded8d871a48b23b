/*
 * Lists the enabled languages as flags and makes the tapped one current. Each time the content is
 * shown, OnContentEnabled refills the grid and gives every item its code and a callback through
 * Fill. A tap runs from the item through that callback to OnItemClicked, which hands the item's
 * code to Localization. The item itself knows nothing of the tab.
 */
#include "game/menu/settings_language_tab.h"

#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/exception_analytic.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

// [SECTION] Item

void SettingsLanguageTabItem::Fill(const std::string& languageCode, Clicked onClicked) {
    // Stored before the flag is looked up, so a tap still works on an item that has no flag
    // sprite.
    LanguageCode = languageCode;
    _onClicked = std::move(onClicked);
    engine::ui::UISprite* flag = _flagSprite.Get();
    if (!flag)
        return;
    const auto& atlas = flag->atlas();
    if (atlas && atlas->GetSprite(languageCode)) {
        flag->SetSpriteName(languageCode);
        return;
    }
    // With no atlas, or an empty one, the report is still made and the sprite name stays as it
    // was.
    ExceptionAnalytic::Instance()->AddException(
        "[SettingsLanguageTabItem.Fill(string languageCode={0})] Cant find sprite for this "
        "language code.",
        languageCode);
    if (atlas && !atlas->spriteList().empty())
        flag->SetSpriteName(atlas->spriteList().back().name);
}

void SettingsLanguageTabItem::OnClicked() {
    // An item that was never filled has no callback, and calling an empty std::function would
    // throw.
    if (_onClicked)
        _onClicked(this);
}

// _onClicked came over with the copy and is not remapped, so a clone keeps its source's callback
// until Fill replaces it.
void SettingsLanguageTabItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_flagSprite, map);
}

// [SECTION] Tab

void SettingsLanguageTab::OnContentEnabled() {
    engine::ui::UIGrid* grid = _grid.Get();
    if (!grid)
        return;
    const std::vector<std::string> codes = engine::Localization::EnabledLanguageCodes();
    // The codes are borrowed by reference, so the filling must be done before this method returns.
    // The click callback lives on in the item, so it holds the tab as a Ref and checks it at each
    // tap.
    GUIHelper::FillComplicatedGUIList<SettingsLanguageTabItem>(
        grid->transform(), static_cast<int32_t>(codes.size()), true,
        [self = engine::Ref<SettingsLanguageTab>(this), &codes](int32_t index,
                                                                SettingsLanguageTabItem* item) {
            // Moving every item to the end in turn leaves the siblings in the order of the codes,
            // whatever order they had before.
            item->transform()->SetAsLastSibling();
            item->Fill(codes[static_cast<size_t>(index)], [self](SettingsLanguageTabItem* clicked) {
                if (SettingsLanguageTab* tab = self.Get())
                    tab->OnItemClicked(clicked);
            });
        });
    grid->Reposition();
}

void SettingsLanguageTab::OnItemClicked(SettingsLanguageTabItem* item) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    engine::Localization::SetCurrentLanguageCode(item->LanguageCode);
}

void SettingsLanguageTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_grid, map);
}

}  // namespace GameUI
