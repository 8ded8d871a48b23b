/*
 * Builds the object trees of the stock popups and registers a builder for each under its prefab
 * path. A builder makes an inactive root, adds the popup component and sets its kind, then hangs
 * widgets under the root. Where the popup's code needs a widget later, the builder stores a handle
 * to it in the component, and button clicks are bound to members of that same component. No texts
 * are set here: labels get localisers and wait to be filled. Registration passes the builder
 * function itself, not a built object.
 */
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
#include "game/ui/store_popups.h"
#include "game/ui/template_widgets.h"
#include "game/ui/waiting_popup.h"

namespace GameUI {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UILabel;
using engine::ui::UILocalize;
using engine::ui::UISprite;

// [SECTION] Widget helpers

using namespace TemplateWidgets;

UISprite* Back(GameObject* root, int32_t width, int32_t height) {
    return Sprite(root, "Back", glm::vec3(0.0f), width, height, "PopupBack");
}

// P is deduced from both the popup pointer and the member pointer, so the handler has to be
// declared in the popup's own class; one inherited from a base class would make the two deductions
// disagree and not compile.
template <class P>
UIButton* CloseButton(GameObject* root, glm::vec3 position, P* popup, void (P::*onClick)()) {
    return Button(root, "BtnClose", position, 70, 70, "BtnClose", popup, onClick);
}

// The root with the popup component of the kind and a back sprite.
template <class P>
P* Dialog(const char* name, PopupType type, GameObject*& root) {
    // The root leaves through the reference and the component through the return value, because
    // builders need both.
    root = Root(name);
    auto* popup = root->AddComponent<P>();
    // The kind set here and the kind the builder is registered under are written separately, so
    // they have to be kept equal by hand.
    popup->SetCurrentType(type);
    Back(root, 800, 500);
    return popup;
}

UILabel* TitleLabel(GameObject* root) {
    return Label(root, "Title", {0.0f, 180.0f, 0.0f}, 700, 36);
}

UILabel* TextLabel(GameObject* root, const char* name) {
    return Label(root, name, {0.0f, 40.0f, 0.0f}, 700, 28);
}

// The one wide button at the bottom; returns its caption's localiser.
template <class P>
UILocalize* MainButton(GameObject* root, const char* name, P* popup, void (P::*onClick)()) {
    // The button itself is not returned, only its caption's localiser. A popup that needs the
    // button later has to call Button directly, as the prompt does.
    return Caption(
        Button(root, name, {0.0f, -170.0f, 0.0f}, 280, 90, "BtnYellowBattle", popup, onClick));
}

// [SECTION] Builders

GameObject* BuildPromptPopup() {
    // The prompt can be filled with plain texts or with terms, so it keeps both the label and the
    // localiser of each text. The error, connection and information popups keep localisers only.
    GameObject* root = nullptr;
    auto* popup = Dialog<PromptPopup>("PromptPopup", PopupType::PromptPopup, root);
    popup->_titleLabel = TitleLabel(root);
    popup->_titleLocLabel = Localized(popup->_titleLabel.Get());
    popup->_msgLabel = TextLabel(root, "Message");
    popup->_msgLocLabel = Localized(popup->_msgLabel.Get());

    // Shared by both buttons: the second Caption call overwrites it, so the yes label must be
    // stored before the no caption is made.
    UILabel* caption = nullptr;
    // The sprite names come from the popup's own fields, so the template starts with yes in the
    // main look. At x -170 and 170 with a width of 280, the two buttons leave 60 units free
    // between them.
    popup->_yesBtn =
        Button(root, "BtnYes", {-170.0f, -170.0f, 0.0f}, 280, 90, popup->_mainBtnSpriteName.c_str(),
               popup, &PromptPopup::OnYesBtnClicked);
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
    GameObject* root = nullptr;
    auto* popup = Dialog<GameErrorPopup>("GameErrorPopup", PopupType::GameErrorPopup, root);
    popup->_titleLocLabel = Localized(TitleLabel(root));
    popup->_descLocLabel = Localized(TextLabel(root, "Description"));
    popup->_okBtnLocLabel = MainButton(root, "BtnOk", popup, &GameErrorPopup::OnOkBtnClicked);
    // Bound to the popup but not stored in it, unlike the prompt's close button.
    CloseButton(root, {370.0f, 220.0f, 0.0f}, popup, &GameErrorPopup::OnCloseBtnClicked);
    return root;
}

GameObject* BuildWaitingPopup() {
    // Built without Dialog because this popup has no back sprite, so the component and its kind
    // are set up by hand.
    GameObject* root = Root("WaitingPopup");
    auto* popup = root->AddComponent<WaitingPopup>();
    popup->SetCurrentType(PopupType::WaitingPopup);
    GameObject* circle = Child(root, "LoadingCircle", glm::vec3(0.0f));
    auto* sprite = circle->AddComponent<UISprite>();
    sprite->SetSpriteName("LoadingCircle");
    sprite->SetDimensions(96, 96);
    auto* spin = circle->AddComponent<LoadingCircle>();
    spin->_centerAnchorTr = circle->transform();
    // Eight entries 45 apart. One more step after -315 would give -360, a full turn in degrees, so
    // a cycle through the list closes without a jump.
    spin->_angels = {0.0f, -45.0f, -90.0f, -135.0f, -180.0f, -225.0f, -270.0f, -315.0f};
    auto* anchor = circle->AddComponent<engine::ui::UIAnchor>();
    anchor->side = engine::ui::UIAnchor::Side::Center;
    popup->_loadingAnchor = anchor;
    return root;
}

GameObject* BuildNoConnectionPopup() {
    GameObject* root = nullptr;
    auto* popup =
        Dialog<NoConnectionPopup>("NoConnectionPopup", PopupType::NoConnectionPopup, root);
    popup->_titleTextLoc = Localized(TitleLabel(root));
    popup->_errorTextLoc = Localized(TextLabel(root, "Description"));
    popup->_mainButtonLoc =
        MainButton(root, "BtnMain", popup, &NoConnectionPopup::OnMainBtnClicked);
    CloseButton(root, {370.0f, 220.0f, 0.0f}, popup, &NoConnectionPopup::OnCloseBtnClicked);
    return root;
}

GameObject* BuildInformationPopup() {
    GameObject* root = nullptr;
    auto* popup = Dialog<InformationPopup>("InformationPopup", PopupType::InformationPopup, root);
    popup->_titleLoc = Localized(TitleLabel(root));
    popup->_infoText = Localized(TextLabel(root, "Text"));
    CloseButton(root, {370.0f, 220.0f, 0.0f}, popup, &InformationPopup::OnCloseBtnClicked);
    return root;
}

// The texts of the two store popups are the template's: a title and a
// message label with localisers, and one main button, all set by the caller.
template <class P>
GameObject* BuildStorePopup(const char* name, PopupType type, void (P::*onClick)()) {
    GameObject* root = nullptr;
    auto* popup = Dialog<P>(name, type, root);
    // None of these widgets is stored in the popup, so a caller has to find them in the tree,
    // under the names Title, Text and BtnMain. There is no close button either, which leaves the
    // main button as the template's only control.
    Localized(TitleLabel(root));
    Localized(TextLabel(root, "Text"));
    MainButton(root, "BtnMain", popup, onClick);
    return root;
}

GameObject* BuildUpdateGamePopup() {
    return BuildStorePopup<UpdateGamePopup>("UpdateGamePopup", PopupType::UpdateGamePopup,
                                            &UpdateGamePopup::OnProceedBtnClicked);
}

GameObject* BuildBannerVarnPopup() {
    return BuildStorePopup<BannerVarnPopup>("BannerVarnPopup", PopupType::BannerVarnPopup,
                                            &BannerVarnPopup::OnOkBtnClicked);
}

}  // namespace

// [SECTION] Registration

void RegisterPopupTemplate(PopupType type, engine::GameObject* (*builder)()) {
    const std::string path = std::string(PopupManager::POPUP_PATH) + PopupTypeName(type);
    // Running the whole registration a second time therefore changes nothing.
    if (!engine::Resources::HasPrefab(path))
        engine::Resources::RegisterPrefab(path, builder);
}

// Kinds and builders are paired by hand: a new stock popup needs a builder that sets its kind and
// a line here with the same kind.
void RegisterStockPopupTemplates() {
    RegisterPopupTemplate(PopupType::PromptPopup, BuildPromptPopup);
    RegisterPopupTemplate(PopupType::GameErrorPopup, BuildGameErrorPopup);
    RegisterPopupTemplate(PopupType::WaitingPopup, BuildWaitingPopup);
    RegisterPopupTemplate(PopupType::NoConnectionPopup, BuildNoConnectionPopup);
    RegisterPopupTemplate(PopupType::InformationPopup, BuildInformationPopup);
    RegisterPopupTemplate(PopupType::UpdateGamePopup, BuildUpdateGamePopup);
    RegisterPopupTemplate(PopupType::BannerVarnPopup, BuildBannerVarnPopup);
}

}  // namespace GameUI
