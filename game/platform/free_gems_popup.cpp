/*
 * Builds the popup in code as a template and fills it with the amounts an answer granted.
 * RegisterTemplate hands over the builder, and OnCloned points a copy's label references at the
 * copy's own children. Fill has to come after that, because it finds the lines to show through
 * those labels. Closing records a result and destroys the popup.
 */
#include "game/platform/free_gems_popup.h"

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/platform/json_ads_rewards.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"

namespace GameUI {
namespace {

using engine::GameObject;

GameObject* Child(GameObject* parent, const char* name, glm::vec3 position) {
    GameObject* go = engine::ui::UITools::AddChild(parent, name);
    go->transform()->SetLocalPosition(position);
    return go;
}

// A hidden line with an icon and the amount's label.
engine::ui::UILabel* AmountLine(GameObject* root, const char* name, const char* icon, float y) {
    GameObject* line = Child(root, name, {0.0f, y, 0.0f});
    line->SetActive(false);
    auto* sprite = Child(line, "Icon", {-80.0f, 0.0f, 0.0f})->AddComponent<engine::ui::UISprite>();
    sprite->SetSpriteName(icon);
    sprite->SetDimensions(64, 64);
    auto* label = Child(line, "Value", {40.0f, 0.0f, 0.0f})->AddComponent<engine::ui::UILabel>();
    label->SetDimensions(200, 56);
    label->SetFontSize(28);
    label->SetDepth(2);
    return label;
}

GameObject* BuildFreeGemsPopup() {
    GameObject* root = GameObject::Create("FreeGemsPopup");
    // Switched off before its parts are added, so the template itself is not displayed.
    root->SetActive(false);
    auto* popup = root->AddComponent<FreeGemsPopup>();
    popup->SetCurrentType(PopupType::FreeGemsPopup);
    auto* back = Child(root, "Back", glm::vec3(0.0f))->AddComponent<engine::ui::UISprite>();
    back->SetSpriteName("PopupBack");
    back->SetDimensions(600, 400);
    popup->_golgValue = AmountLine(root, "Gold", "IconGold", 60.0f);
    popup->_gemValue = AmountLine(root, "Gems", "IconGems", -40.0f);
    GameObject* close = Child(root, "BtnClose", {270.0f, 170.0f, 0.0f});
    close->AddComponent<engine::ui::UISprite>()->SetSpriteName("BtnClose");
    engine::ui::UITools::AddWidgetCollider(close, true);
    close->AddComponent<engine::ui::UIButton>()->onClick.emplace_back(
        popup, &FreeGemsPopup::CloseButtonClicked);
    return root;
}

// A zero amount leaves its line hidden: with vcur 50 and rcur 0 only the gold line appears. The
// label's parent is activated because AmountLine hides the whole line, icon included.
void ShowLine(engine::ui::UILabel* label, int32_t amount) {
    if (amount == 0 || !label)
        return;
    if (engine::Transform* parent = label->transform()->parent())
        parent->gameObject()->SetActive(true);
    label->SetText(std::to_string(amount));
}

}  // namespace

void FreeGemsPopup::Fill(const GameLogic::JSON::JSON_FREE_GEMS_VIDEO& answer) {
    ShowLine(_golgValue.Get(), answer.money.vcur);
    ShowLine(_gemValue.Get(), answer.money.rcur);
}

void FreeGemsPopup::CloseButtonClicked() {
    // Set first, so the result is in place when the popup is destroyed.
    SetClosingResult(CLOSE_BTN_CLICKED);
    Destroy();
}

void FreeGemsPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::FreeGemsPopup, &BuildFreeGemsPopup);
}

void FreeGemsPopup::OnCloned(const engine::CloneMap& map) {
    // The copied references still name the template's labels; without the remap, Fill would write
    // into the template instead of the copy.
    PopupInfo::OnCloned(map);
    RemapRef(_golgValue, map);
    RemapRef(_gemValue, map);
}

}  // namespace GameUI
