/*
 * Lists the regions, marks the current one and carries out a switch to another. OnEnable builds
 * the list of codes once, but refills the grid at each showing so that the selection is up to
 * date. A tap goes from the item straight to the static ChangeRegion, so an item needs no link to
 * its tab. ChangeRegion signs out and restarts only after the web API has taken the new region.
 */
#include "game/menu/settings_region_tab.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_localize.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/matchmaking/local_user_access.h"
#include "game/net/auth.h"
#include "game/net/web_urls.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

// [SECTION] Item

SettingsRegionItem::SettingsRegionItem(const SettingsRegionItem& other)
    : Component(other), _active(other._active), _inActive(other._inActive), _names(other._names) {}

void SettingsRegionItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_active, map);
    RemapRef(_inActive, map);
    for (auto& name : _names)
        RemapRef(name, map);
}

// The copy constructor leaves _region out, so a cloned item has no region until this runs. The two
// state objects are always set to opposite values.
void SettingsRegionItem::Fill(const std::string& region, bool selected) {
    _region = region;
    if (engine::GameObject* active = _active.Get())
        active->SetActive(selected);
    if (engine::GameObject* inactive = _inActive.Get())
        inactive->SetActive(!selected);
    // Every label gets the same term: region "EU" gives "Gui/region_EU".
    for (const auto& name : _names)
        if (engine::ui::UILocalize* loc = name.Get())
            loc->SetTerm("Gui/region_" + region);
}

void SettingsRegionItem::OnClicked() {
    SettingsRegionTab::ChangeRegion(_region);
}

// [SECTION] Tab

void SettingsRegionTab::OnEnable() {
    TabView::OnEnable();
    // A list that already has entries is kept, so the tester check counts only when the list is
    // built.
    if (availRegions.empty()) {
        availRegions = {"EU", "NA", "SA", "AS", "OC"};
        if (LocalUserAccess::IsTester())
            availRegions.emplace_back("DEV");
    }
    engine::ui::UIGrid* grid = _grid.Get();
    if (!grid)
        return;
    const std::string current = WebUrls::CurrentRegion();
    GUIHelper::FillComplicatedGUIList<SettingsRegionItem>(
        grid->transform(), static_cast<int32_t>(availRegions.size()), true,
        [this, &current](int32_t index, SettingsRegionItem* item) {
            // The grid sorts by name, so the index fixes the order. This holds for up to ten
            // items; in plain text order "Region_10" would come before "Region_2".
            item->gameObject()->SetName("Region_" + std::to_string(index));
            const std::string& region = availRegions[static_cast<size_t>(index)];
            item->Fill(region, region == current);
        });
    grid->Reposition();
}

void SettingsRegionTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_grid, map);
}

void SettingsRegionTab::ChangeRegion(const std::string& region) {
    engine::Log::Info("Try change:{}", region);
    // Reading the region back is the test whether it was accepted. If it was not, the player stays
    // signed in and the stored region is untouched.
    WebUrls::SetCurrentRegion(region);
    if (WebUrls::CurrentRegion() != region)
        return;  // a region without an endpoint
    // The sign-in and the session key belong to the old region, so they go before OnRegionChanged
    // starts the game in the new one.
    Auth::Clear();
    engine::Settings::SetString(REGION_KEY, region);
    WebUrls::SetSessionKey("");
    CustomSceneManager::Instance()->OnRegionChanged();
}

}  // namespace GameUI
