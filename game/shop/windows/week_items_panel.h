#pragma once
// The home screen's items of the week: one row per featured item, in the
// order of the item kinds, with the item's name and the week's description.
// The grid's first row is the template the fill copies.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

struct WeekItem;

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalize;
}  // namespace engine::ui

namespace GameUI {

class WeekItemView final : public engine::Component {
public:
    WeekItemView() = default;
    WeekItemView(const WeekItemView&) = default;

    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UILabel> _descriptionLabel;

    // The name term of the featured item; empty when the catalogue lacks it.
    void Fill(const std::shared_ptr<const WeekItem>& item, const std::string& nameTerm);
    const std::shared_ptr<const WeekItem>& Item() const { return _item; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<const WeekItem> _item;
};

class WeekItemsPanel final : public engine::Component {
public:
    WeekItemsPanel() = default;
    WeekItemsPanel(const WeekItemsPanel&) = default;

    engine::Ref<engine::ui::UIGrid> _grid;

    void Fill();
    // The name term of a featured item from the shop and item-set catalogues.
    static std::string NameTermOf(const WeekItem& item);

protected:
    void OnEnable() override { Fill(); }
    void OnCloned(const engine::CloneMap& map) override;
};

WeekItemsPanel* BuildWeekItemsPanel(engine::GameObject* parent, float x, float y);

}  // namespace GameUI
