#pragma once
// The rank widgets: a row of rank marks lit up to the item's upgrade level,
// and the "current/last" level text.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"

class BaseUpgrade;
class IUpgradableKXItem;
class KXItem;

namespace engine::ui {
class UIGrid;
class UILabel;
}  // namespace engine::ui

namespace GameUI::Additional {

class RankPanel : public engine::Component {
public:
    static constexpr const char* ACTIVE_MARK_SPRITE = "SliderBlueBg";
    static constexpr const char* INACTIVE_MARK_SPRITE = "BgRankInactive";

    RankPanel() = default;
    RankPanel(const RankPanel&) = default;

    // Its first child is the template of the marks.
    engine::Ref<engine::ui::UIGrid> _grid;

    // Hidden for an unbought item when showOnlyForBuyed; otherwise one mark
    // per enabled level of the chain (one without a chain), lit below the level.
    void FillRank(const KXItem& item, const IUpgradableKXItem& upgradable, bool showOnlyForBuyed);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class RankText : public engine::Component {
public:
    RankText() = default;
    RankText(const RankText&) = default;

    engine::Ref<engine::ui::UILabel> _rankLabel;
    engine::Ref<engine::GameObject> _rankTitleLabelObj;
    engine::Ref<engine::GameObject> _rankValueLabelObj;

    // Hidden without a level.
    void Fill(const BaseUpgrade* upgrade);
    void Fill(int32_t current, int32_t last);

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void SetShown(bool shown);
};

}  // namespace GameUI::Additional
