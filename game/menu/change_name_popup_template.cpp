// The name change popup's template, built from UI widgets: a title, the
// name field, the paid panel and the free panel, each with its apply
// button, and the close button.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/ui/event_delegate.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/menu/change_name_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

using engine::GameObject;
using namespace TemplateWidgets;

engine::ui::UIInput* NameField(GameObject* root, ChangeNamePopup* popup) {
    engine::ui::UISprite* back =
        Sprite(root, "NameInput", {0.0f, 30.0f, 0.0f}, 520, 70, "InputBack");
    back->SetDepth(1);
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);  // the template is inactive
    auto* input = go->AddComponent<engine::ui::UIInput>();
    engine::ui::UILabel* text = Label(go, "Text", glm::vec3(0.0f), 500, 32);
    // What a player types is shown as typed, never read as markup.
    text->SetSupportEncoding(false);
    text->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
    input->label = text;
    input->activeTextColor = {0.0f, 0.0f, 0.0f, 1.0f};
    input->characterLimit = ChangeNamePopup::NAME_CHARACTER_LIMIT;
    input->onChange.emplace_back(popup, &ChangeNamePopup::InputNameChanged);
    return input;
}

template <class Panel>
Panel* ApplyPanel(GameObject* root, const char* name, const char* caption) {
    GameObject* go = Child(root, name, glm::vec3(0.0f));
    auto* panel = go->AddComponent<Panel>();
    panel->applyButton = Button(go, "BtnApply", {0.0f, -170.0f, 0.0f}, 280, 90, "BtnYellowBattle",
                                panel, &Panel::ChangeButtonClicked);
    Caption(panel->applyButton.Get())->SetTerm(caption);
    return panel;
}

GameObject* BuildChangeNamePopup() {
    GameObject* root = Root("ChangeNamePopup");
    auto* popup = root->AddComponent<ChangeNamePopup>();
    popup->SetCurrentType(PopupType::ChangeNamePopup);
    Sprite(root, "Back", glm::vec3(0.0f), 800, 500, "PopupBack");
    engine::ui::UILocalize* title =
        Term(root, "Title", {0.0f, 180.0f, 0.0f}, 700, 36, "ChangeName/title");
    popup->_changeNameLabel = title->gameObject()->GetComponent<engine::ui::UILabel>();
    popup->_changeNameInput = NameField(root, popup);

    auto* paid = ApplyPanel<ChangeNameBuyNewName>(root, "BuyNewName", "ChangeName/btnChange");
    popup->_buyNewNamePart = paid;
    popup->_changeBtn = paid->applyButton;
    // One close button for both panels; it is the paid panel's close.
    Button(root, "BtnClose", {370.0f, 220.0f, 0.0f}, 70, 70, "BtnClose", paid,
           &ChangeNameBuyNewName::CloseButtonClicked);
    popup->_freeNamePart = ApplyPanel<ChangeNameFreeName>(root, "FreeName", "ChangeName/btnFree");
    return root;
}

}  // namespace

void RegisterChangeNamePopupTemplate() {
    const std::string path =
        std::string(PopupManager::POPUP_PATH) + PopupTypeName(PopupType::ChangeNamePopup);
    if (!engine::Resources::HasPrefab(path))
        engine::Resources::RegisterPrefab(path, BuildChangeNamePopup);
}

}  // namespace GameUI
