#pragma once
// UserActionPopup: the base of the popups that act on another player. It
// shows the player's name and id and fits its back sprite around the grid
// of action buttons.

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalizeParams;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

class UserActionPopup : public PopupInfo {
public:
    UserActionPopup() = default;
    UserActionPopup(const UserActionPopup&) = default;

    engine::Ref<engine::ui::UILabel> _userNameLabel;
    // Parameters of the id label's term; the id goes in "value".
    engine::Ref<engine::ui::UILocalizeParams> _userIDLocParams;
    float _topAndBottomPadding = 325.0f;
    float _yPivot = -10.0f;
    engine::Ref<engine::ui::UISprite> _mainBackSprite;
    engine::Ref<engine::ui::UIGrid> _btnsGrid;

    void Fill(const std::string& userName, int32_t id);
    // Lays the buttons out and makes the back sprite as tall as them plus
    // the padding, at `_yPivot`. Nothing without a grid or a back sprite.
    void RescalePopup();

    void OnCloseBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
