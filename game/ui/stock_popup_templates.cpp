#include "game/ui/stock_popup_templates.h"

// Sections: widget helpers; one builder per stock popup; registration.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_anchor.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/information_popup.h"
#include "game/ui/loading_circle.h"
#include "game/ui/no_connection_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/waiting_popup.h"

namespace GameUI {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UILabel;
using engine::ui::UILocalize;
using engine::ui::UISprite;

// [SECTION] Widget helpers

GameObject* Root(const char* name) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    return go;
}

GameObject* Child(GameObject* parent, const char* name, glm::vec3 position) {
    GameObject* go = engine::ui::UITools::AddChild(parent, name);
    go->transform()->SetLocalPosition(position);
    return go;
}

UISprite* Back(GameObject* root, int32_t width, int32_t height) {
    auto* sprite = Child(root, "Back", glm::vec3(0.0f))->AddComponent<UISprite>();
    sprite->SetSpriteName("PopupBack");
    sprite->SetDimensions(width, height);
    return sprite;
}

UILabel* Label(GameObject* parent, const char* name, glm::vec3 position, int32_t width,
               int32_t fontSize) {
    auto* label = Child(parent, name, position)->AddComponent<UILabel>();
    label->SetDimensions(width, fontSize * 2);
    label->SetFontSize(fontSize);
    label->SetDepth(2);
    return label;
}

UILocalize* Localized(UILabel* label) { return label->gameObject()->AddComponent<UILocalize>(); }

template <class P>
UIButton* Button(GameObject* root, const char* name, glm::vec3 position, int32_t width,
                 int32_t height, const char* sprite, P* popup, void (P::*onClick)()) {
    GameObject* go = Child(root, name, position);
    auto* back = go->AddComponent<UISprite>();
    back->SetSpriteName(sprite);
    back->SetDimensions(width, height);
    back->SetDepth(1);
    engine::ui::UITools::AddWidgetCollider(go, true);  // the template is inactive
    auto* button = go->AddComponent<UIButton>();
    button->onClick.emplace_back(popup, onClick);
    return button;
}

// A caption under a button, localised.
UILocalize* Caption(UIButton* button, UILabel** label = nullptr) {
    UILabel* text = Label(button->gameObject(), "Label", glm::vec3(0.0f), 260, 28);
    text->SetDepth(3);
    if (label) *label = text;
    return Localized(text);
}

template <class P>
UIButton* CloseButton(GameObject* root, glm::vec3 position, P* popup, void (P::*onClick)()) {
    return Button(root, "BtnClose", position, 70, 70, "BtnClose", popup, onClick);
}

// [SECTION] Builders

GameObject* BuildPromptPopup() {
    GameObject* root = Root("PromptPopup");
    auto* popup = root->AddComponent<PromptPopup>();
    popup->SetCurrentType(PopupType::PromptPopup);
    Back(root, 800, 500);
    popup->_titleLabel = Label(root, "Title", {0.0f, 180.0f, 0.0f}, 700, 36);
    popup->_titleLocLabel = Localized(popup->_titleLabel.Get());
    popup->_msgLabel = Label(root, "Message", {0.0f, 40.0f, 0.0f}, 700, 28);
    popup->_msgLocLabel = Localized(popup->_msgLabel.Get());

    UILabel* caption = nullptr;
    popup->_yesBtn = Button(root, "BtnYes", {-170.0f, -170.0f, 0.0f}, 280, 90,
                            popup->_mainBtnSpriteName.c_str(), popup, &PromptPopup::OnYesBtnClicked);
    popup->_yesBtnLocLabel = Caption(popup->_yesBtn.Get(), &caption);
    popup->_yesBtnLabel = caption;
    popup->_noBtn = Button(root, "BtnNo", {170.0f, -170.0f, 0.0f}, 280, 90,
                           popup->_otherBtnSpriteName.c_str(), popup, &PromptPopup::OnNoBtnClicked);
    popup->_noBtnLocLabel = Caption(popup->_noBtn.Get(), &caption);
    popup->_noBtnLabel = caption;
    popup->_closeBtn =
        CloseButton(root, {370.0f, 220.0f, 0.0f}, popup, &PromptPopup::OnCloseBtnClicked);
    return root;
}

GameObject* BuildGameErrorPopup() {
    GameObject* root = Root("GameErrorPopup");
    auto* popup = root->AddComponent<GameErrorPopup>();
    popup->SetCurrentType(PopupType::GameErrorPopup);
    Back(root, 800, 500);
    popup->_titleLocLabel = Localized(Label(root, "Title", {0.0f, 180.0f, 0.0f}, 700, 36));
    popup->_descLocLabel = Localized(Label(root, "Description", {0.0f, 40.0f, 0.0f}, 700, 28));
    UIButton* ok = Button(root, "BtnOk", {0.0f, -170.0f, 0.0f}, 280, 90, "BtnYellowBattle", popup,
                          &GameErrorPopup::OnOkBtnClicked);
    popup->_okBtnLocLabel = Caption(ok);
    CloseButton(root, {370.0f, 220.0f, 0.0f}, popup, &GameErrorPopup::OnCloseBtnClicked);
    return root;
}

GameObject* BuildWaitingPopup() {
    GameObject* root = Root("WaitingPopup");
    auto* popup = root->AddComponent<WaitingPopup>();
    popup->SetCurrentType(PopupType::WaitingPopup);
    GameObject* circle = Child(root, "LoadingCircle", glm::vec3(0.0f));
    auto* sprite = circle->AddComponent<UISprite>();
    sprite->SetSpriteName("LoadingCircle");
    sprite->SetDimensions(96, 96);
    auto* spin = circle->AddComponent<LoadingCircle>();
    spin->_centerAnchorTr = circle->transform();
    spin->_angels = {0.0f, -45.0f, -90.0f, -135.0f, -180.0f, -225.0f, -270.0f, -315.0f};
    auto* anchor = circle->AddComponent<engine::ui::UIAnchor>();
    anchor->side = engine::ui::UIAnchor::Side::Center;
    popup->_loadingAnchor = anchor;
    return root;
}

GameObject* BuildNoConnectionPopup() {
    GameObject* root = Root("NoConnectionPopup");
    auto* popup = root->AddComponent<NoConnectionPopup>();
    popup->SetCurrentType(PopupType::NoConnectionPopup);
    Back(root, 800, 500);
    popup->_titleTextLoc = Localized(Label(root, "Title", {0.0f, 180.0f, 0.0f}, 700, 36));
    popup->_errorTextLoc = Localized(Label(root, "Description", {0.0f, 40.0f, 0.0f}, 700, 28));
    UIButton* main = Button(root, "BtnMain", {0.0f, -170.0f, 0.0f}, 280, 90, "BtnYellowBattle",
                            popup, &NoConnectionPopup::OnMainBtnClicked);
    popup->_mainButtonLoc = Caption(main);
    CloseButton(root, {370.0f, 220.0f, 0.0f}, popup, &NoConnectionPopup::OnCloseBtnClicked);
    return root;
}

GameObject* BuildInformationPopup() {
    GameObject* root = Root("InformationPopup");
    auto* popup = root->AddComponent<InformationPopup>();
    popup->SetCurrentType(PopupType::InformationPopup);
    Back(root, 800, 500);
    popup->_titleLoc = Localized(Label(root, "Title", {0.0f, 180.0f, 0.0f}, 700, 36));
    popup->_infoText = Localized(Label(root, "Text", {0.0f, 20.0f, 0.0f}, 700, 28));
    CloseButton(root, {370.0f, 220.0f, 0.0f}, popup, &InformationPopup::OnCloseBtnClicked);
    return root;
}

// [SECTION] Registration

void Register(PopupType type, GameObject* (*builder)()) {
    const std::string path = std::string(PopupManager::POPUP_PATH) + PopupTypeName(type);
    if (!engine::Resources::HasPrefab(path)) engine::Resources::RegisterPrefab(path, builder);
}

}  // namespace

void RegisterStockPopupTemplates() {
    Register(PopupType::PromptPopup, BuildPromptPopup);
    Register(PopupType::GameErrorPopup, BuildGameErrorPopup);
    Register(PopupType::WaitingPopup, BuildWaitingPopup);
    Register(PopupType::NoConnectionPopup, BuildNoConnectionPopup);
    Register(PopupType::InformationPopup, BuildInformationPopup);
}

}  // namespace GameUI
