#pragma once
// The settings window's region tab: one item per region of the web API,
// the current one selected. Choosing a region (the current one too) signs
// out, stores the region and restarts the game in it.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/ui/tab_view.h"

namespace engine::ui {
class UIGrid;
class UILocalize;
}  // namespace engine::ui

namespace GameUI {

class SettingsRegionItem : public engine::Component {
public:
    SettingsRegionItem() = default;
    SettingsRegionItem(const SettingsRegionItem& other);

    engine::Ref<engine::GameObject> _active;
    engine::Ref<engine::GameObject> _inActive;
    std::vector<engine::Ref<engine::ui::UILocalize>> _names;

    const std::string& Region() const { return _region; }
    void Fill(const std::string& region, bool selected);
    // The item's button.
    void OnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::string _region;
};

class SettingsRegionTab : public TabView {
public:
    static constexpr const char* REGION_KEY = "uReg";

    SettingsRegionTab() = default;
    SettingsRegionTab(const SettingsRegionTab& other) : TabView(other), _grid(other._grid) {}

    engine::Ref<engine::ui::UIGrid> _grid;
    // Built on the first showing.
    std::vector<std::string> availRegions;

    // Switches the web API to the region and restarts the game there.
    static void ChangeRegion(const std::string& region);

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
