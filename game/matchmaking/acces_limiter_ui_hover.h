#pragma once
// The hover that says why a map or mode is closed: the level it needs, or
// that it is coming soon. AccessLimiter makes the one instance from its
// template on first need, under the normal popup layer.

#include <cstdint>

#include "engine/core/object.h"
#include "game/ui/ui_hover.h"

namespace engine {
class GameObject;
namespace ui {
class UILocalize;
class UILocalizeParams;
}  // namespace ui
}  // namespace engine

namespace GameUI {

class AccesLimiterUIHover : public UIHover {
public:
    static constexpr const char* COMING_SOON_TERM = "Gui/txtComingSoonHover";
    static constexpr const char* LEVEL_TERM = "Gui/hoverTxtLevelNotEnoughForAction";

    AccesLimiterUIHover() = default;
    AccesLimiterUIHover(const AccesLimiterUIHover&) = default;

    engine::Ref<engine::ui::UILocalize> _locLabel;
    engine::Ref<engine::ui::UILocalizeParams> _params;

    // -1: coming soon, without a level; else the level needed as "LEVEL".
    void SetLevel(int32_t level);
    int32_t Level() const { return _level; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    int32_t _level = 0;
};

// Registers the hover's template under AccessLimiter::HOVER_RES_PATH (once).
void RegisterAccesLimiterUIHoverTemplate();

}  // namespace GameUI
