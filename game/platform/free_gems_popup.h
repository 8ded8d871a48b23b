#pragma once
// The popup that shows what a free-gold video earned: one line per currency
// granted (both lines start hidden; Fill only shows), and a close button.

#include "engine/core/object.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UILabel;
}
namespace GameLogic::JSON {
struct JSON_FREE_GEMS_VIDEO;
}

namespace GameUI {

class FreeGemsPopup : public PopupInfo {
public:
    static constexpr const char* CLOSE_BTN_CLICKED = "CLOE_BTN_CLICKED";

    FreeGemsPopup() = default;
    FreeGemsPopup(const FreeGemsPopup&) = default;

    // The amounts' labels; each one's parent holds its whole line.
    engine::Ref<engine::ui::UILabel> _golgValue;
    engine::Ref<engine::ui::UILabel> _gemValue;

    void Fill(const GameLogic::JSON::JSON_FREE_GEMS_VIDEO& answer);
    void CloseButtonClicked();

    // Registers the popup's template at its prefab path unless a template
    // is there already.
    static void RegisterTemplate();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
