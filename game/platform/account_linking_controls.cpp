/*
 * Runs the account button and the popups through which a player links or unlinks a platform
 * account, and builds the popups' templates. Clicks that start, confirm or refuse linking resume
 * in a coroutine at the end of the frame and only then reach the authorizer or the linker's
 * callback. The button listens to the authorizer from a click until the first result and takes its
 * look from Auth. InstallAccountLinkingPopups registers the builders and fills the slots the
 * linker calls, so it has to run before the linker asks for a confirmation.
 */
#include "game/platform/account_linking_controls.h"

#include <glm/vec2.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/platform/games_service.h"
#include "engine/platform/services.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/utils.h"
#include "game/net/auth.h"
#include "game/platform/authorize_google.h"
#include "game/platform/platform_hooks.h"
#include "game/platform/social_platform_authorizer.h"
#include "game/ui/popup_manager.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"

// [SECTION] SocialConnectButton

void SocialConnectButton::SetButtonState(bool isConnected) {
    IsConnected = isConnected;
    // The one turned off first, so both are never active at once.
    engine::GameObject* on = _stateConnected.Get();
    engine::GameObject* off = _stateDisconnected.Get();
    // A state object that is not assigned is skipped, while IsConnected is recorded either way.
    if (engine::GameObject* hidden = isConnected ? off : on)
        hidden->SetActive(false);
    if (engine::GameObject* shown = isConnected ? on : off)
        shown->SetActive(true);
}

void SocialConnectButton::ShowWaitingPopup() {
    // Opening a second popup would overwrite the only reference to the first, and HideWaitingPopup
    // could no longer close it.
    if (_waitingPopup)
        return;
    _waitingPopup = GameUI::PopupManager::Instance()->ShowPopup(PopupType::WaitingPopup);
}

void SocialConnectButton::HideWaitingPopup(SocialNets::SocialNetType) {
    if (GameUI::PopupInfo* popup = _waitingPopup.Get())
        GameUI::PopupManager::Instance()->DestroyPopup(popup);
    _waitingPopup.Reset();
}

engine::Task SocialConnectButton::ClickAtNextFrame() {
    co_await engine::EndOfFrame();
}

void SocialConnectButton::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_stateConnected, map);
    GameUI::RemapRef(_stateDisconnected, map);
    // The copied reference names the popup the original button opened. Dropping it keeps the clone
    // from closing that popup and lets it open its own.
    _waitingPopup.Reset();
}

namespace GameUI {

// [SECTION] SocialPlatformConnectButton

void SocialPlatformConnectButton::Start() {
    SetButtonState(!Auth::IsGuest());
}

void SocialPlatformConnectButton::OnDestroy() {
    // The handlers are bound to this component, so they must leave the authorizer's events before
    // it is gone.
    Unsubscribe();
}

void SocialPlatformConnectButton::OnChangeUserClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    StartTask(ClickAtNextFrame());
}

engine::Task SocialPlatformConnectButton::ClickAtNextFrame() {
    co_await engine::EndOfFrame();
    // Looked up after the wait, so the authorizer is the one in place when the request is made.
    // Without one the click has no effect beyond its sound.
    SocialPlatformAuthorizations::ISocialPlatformAuthorizer* authorizer =
        AuthorizerByButtonFactory::Get();
    if (!authorizer)
        co_return;
    if (Auth::IsGuest()) {
        // An earlier click may still be waiting for its result. Removing its handlers first keeps
        // one result from being handled twice, and keeps their tokens from being overwritten while
        // still needed.
        Unsubscribe();
        _completeToken = authorizer->OnCompleteEvent() +=
            engine::Bind(this, &SocialPlatformConnectButton::OnConnect);
        _errorToken = authorizer->OnErrorEvent() +=
            engine::Bind(this, &SocialPlatformConnectButton::OnConnectError);
        _subscribed = true;
        // Started only after both handlers are in place, so a result reported from within this
        // call is not missed.
        authorizer->StartAuthorize();
    } else {
        authorizer->Disconnect();
    }
}

// Ends the listening begun by a click. The flag makes repeated calls harmless, which matters
// because a new click, either result and the component's destruction all come through here.
void SocialPlatformConnectButton::Unsubscribe() {
    if (!_subscribed)
        return;
    _subscribed = false;
    // With no authorizer left there are no events to leave, and clearing the flag is enough.
    if (SocialPlatformAuthorizations::ISocialPlatformAuthorizer* authorizer =
            AuthorizerByButtonFactory::Get()) {
        authorizer->OnCompleteEvent() -= _completeToken;
        authorizer->OnErrorEvent() -= _errorToken;
    }
}

void SocialPlatformConnectButton::OnConnect() {
    Unsubscribe();
    // The state is read from Auth instead of being taken for granted: if the player still counts
    // as a guest after the completion event, the button stays on its disconnected look.
    SetButtonState(!Auth::IsGuest());
}

void SocialPlatformConnectButton::OnConnectError(const std::string& text) {
    Unsubscribe();
    // A failure is only logged. The button keeps its look, and the next click subscribes afresh.
    engine::Log::Info("[GoogleConnectButton] {}", text);
}

}  // namespace GameUI

// [SECTION] SocialPlatformButton

namespace {

void PrepareState(engine::ui::UISprite* sprite, const std::string& spriteName,
                  engine::ui::UILocalize* label, const std::string& term) {
    if (sprite) {
        sprite->SetSpriteName(spriteName);
        // The box is a square taken from the width alone: a sprite 80 wide and 50 high is given a
        // box of 80 by 80.
        const float side = static_cast<float>(sprite->width());
        Utils::FitSprite(sprite, glm::vec2(side, side));
    }
    if (label)
        label->SetTerm(term);
}

}  // namespace

void SocialPlatformButton::Awake() {
    // Both states share one text term, so only the icon tells them apart.
    PrepareView("IconGoogleActive", "IconGoogleInactive", "Gui/btnGooglePlay", "Gui/btnGooglePlay");
}

void SocialPlatformButton::PrepareView(const std::string& iconOn, const std::string& iconOff,
                                       const std::string& termOn, const std::string& termOff) {
    PrepareState(_iconSpriteOn.Get(), iconOn, _textOnLoc.Get(), termOn);
    PrepareState(_iconSpriteOff.Get(), iconOff, _textOffLoc.Get(), termOff);
}

// The copied references still name the original's icons and texts. They are remapped so that
// PrepareView on the clone changes the clone's own.
void SocialPlatformButton::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_iconSpriteOn, map);
    GameUI::RemapRef(_iconSpriteOff, map);
    GameUI::RemapRef(_textOnLoc, map);
    GameUI::RemapRef(_textOffLoc, map);
}

namespace GameUI {

// [SECTION] SignUpForGooglePlay

void SignUpForGooglePlay::OnClickOk() {
    engine::Log::Info("Click OK");
    Destroy();
}

void SignUpForGooglePlay::GooglePlayAuthClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    StartTask(AuthorizeAtEndOfFrame());
}

engine::Task SignUpForGooglePlay::AuthorizeAtEndOfFrame() {
    co_await engine::EndOfFrame();
    // Checked after the wait, so a player who is no longer a guest by then just has the offer
    // closed.
    if (Auth::IsGuest()) {
        if (SocialPlatformAuthorizations::ISocialPlatformAuthorizer* authorizer =
                AuthorizerByButtonFactory::Get())
            authorizer->StartAuthorize();
    }
    // The offer closes without waiting for the authorization result, and it subscribes to none.
    Destroy();
}

// [SECTION] ConnectGoogleSwitchAccountPopup

void ConnectGoogleSwitchAccountPopup::SetupPopup(const std::string& userName, int32_t level,
                                                 Callback callback, std::any param) {
    if (engine::ui::UILocalizeParams* params = _locParams.Get()) {
        params->SetParameterValue("NAME", GameUI::PlayerText(userName), false);
        params->SetParameterValue("LVL", std::to_string(level), true);
    }
    // Stored even when the text parameters are missing. A stored callback is also what tells
    // OnDestroy that an offer was really made.
    callbackAction = std::move(callback);
    _actionParam = std::move(param);
}

void ConnectGoogleSwitchAccountPopup::OnConnectClicked() {
    StartTask(Answer(true));
}

void ConnectGoogleSwitchAccountPopup::OnCloseClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    StartTask(Answer(false));
}

// Shared end of both buttons: it settles the answer once, informs the callback and closes the
// popup.
engine::Task ConnectGoogleSwitchAccountPopup::Answer(bool confirmed) {
    co_await engine::EndOfFrame();
    // Each click starts its own task, so pressing both buttons within a frame brings two of them
    // here. The first to resume decides and the other leaves without calling back.
    if (_answered)
        co_return;
    // Set before the callback and Destroy, so that OnDestroy does not report an answered offer as
    // dropped.
    _answered = true;
    if (!confirmed)
        engine::platform::Services::Games().ClearDefaultAccount();
    // The callback gets no separate flag for the answer: confirming passes the stored parameter,
    // refusing passes an empty any. A caller that needs to tell them apart must therefore supply a
    // parameter that holds a value.
    if (callbackAction)
        callbackAction(confirmed ? _actionParam : std::any());
    Destroy();
}

// A popup that was never set up has no callback, so its end is not reported to the linker.
void ConnectGoogleSwitchAccountPopup::OnDestroy() {
    // Closed by the system (a scene change, all popups cleared): no answer
    // goes back, but the linker must show its waiting popup again next time.
    if (!_answered && callbackAction) {
        // Only an existing linker is told, so closing popups during a teardown does not create
        // one.
        if (auto* linker = engine::PersistentComponentIfExists<
                SocialPlatformAuthorizations::AuthorizeGoogle>())
            linker->OnSwitchOfferDropped();
    }
    PopupInfo::OnDestroy();
}

void ConnectGoogleSwitchAccountPopup::OnCloned(const engine::CloneMap& map) {
    // The base class remaps its own references first; the two below belong to this class.
    PopupInfo::OnCloned(map);
    RemapRef(_descLoc, map);
    RemapRef(_locParams, map);
}

// [SECTION] DisconnectGoogleSwitchAccountPopup

void DisconnectGoogleSwitchAccountPopup::OnConnectClicked() {
    StartTask(Answer(true));
}

void DisconnectGoogleSwitchAccountPopup::OnCloseClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    StartTask(Answer(false));
}

// Unlike the switch offer, a refusal here is silent: the callback runs on confirmation only, and
// closing the popup is all that happens otherwise.
engine::Task DisconnectGoogleSwitchAccountPopup::Answer(bool confirmed) {
    co_await engine::EndOfFrame();
    if (confirmed && callbackAction)
        callbackAction();
    Destroy();
}

// [SECTION] Opening and templates

ConnectGoogleSwitchAccountPopup* ShowConnectGoogleSwitchAccountPopup(
    const std::string& userName, int32_t level, ConnectGoogleSwitchAccountPopup::Callback callback,
    std::any param) {
    auto* popup = PopupManager::Instance()->ShowPopup<ConnectGoogleSwitchAccountPopup>(
        PopupType::ConnectGoogleSwitchAccountPopup, PopupPriority::Normal, false, false);
    // SetupPopup has to follow the opening, since the text and callback belong to the opened
    // instance. If the manager returns no popup, the callback and parameter are dropped unused and
    // the caller gets null.
    if (popup)
        popup->SetupPopup(userName, level, std::move(callback), std::move(param));
    return popup;
}

DisconnectGoogleSwitchAccountPopup* ShowDisconnectGoogleAccountPopup(
    std::function<void()> callback) {
    auto* popup = PopupManager::Instance()->ShowPopup<DisconnectGoogleSwitchAccountPopup>(
        PopupType::DisconnectGoogleAccountPopup, PopupPriority::Normal, true, false);
    if (popup)
        popup->SetupPopup(std::move(callback));
    return popup;
}

namespace {

namespace W = TemplateWidgets;

// Makes the object, popup component and background common to the three templates. The caller needs
// both the component, to bind buttons, and the object, to attach widgets, so the object comes back
// through the reference parameter.
template <class P>
P* PopupRoot(const char* name, PopupType type, engine::GameObject*& root) {
    root = W::Root(name);
    auto* popup = root->AddComponent<P>();
    popup->SetCurrentType(type);
    W::Sprite(root, "Back", {0.0f, 0.0f, 0.0f}, 700, 420, "PopupBack");
    return popup;
}

// P is deduced from both the popup and the handler, so the handler must be declared in the popup's
// own class; one inherited from PopupInfo would not match. Height and size are fixed and only x
// varies: at -150 and 150 the buttons stand 300 apart, and their width of 260 leaves a gap of 40.
template <class P>
void CaptionedButton(engine::GameObject* root, const char* name, float x, const char* sprite,
                     const char* term, P* popup, void (P::*onClick)()) {
    engine::ui::UIButton* button =
        W::Button(root, name, {x, -140.0f, 0.0f}, 260, 90, sprite, popup, onClick);
    W::Caption(button)->SetTerm(term);
}

engine::GameObject* BuildSignUp() {
    engine::GameObject* root = nullptr;
    auto* popup = PopupRoot<SignUpForGooglePlay>("SignUpForGooglePlayPopup",
                                                 PopupType::SignUpForGooglePlayPopup, root);
    W::Term(root, "Title", {0.0f, 140.0f, 0.0f}, 640, 36, "Popups/txtSignUpForGooglePlayTitle");
    W::Term(root, "Text", {0.0f, 30.0f, 0.0f}, 640, 28, "Popups/txtSignUpForGooglePlayText");
    CaptionedButton(root, "BtnOk", -150.0f, "BtnGrey", "Gui/btnOk", popup,
                    &SignUpForGooglePlay::OnClickOk);
    CaptionedButton(root, "BtnSignIn", 150.0f, "BtnGreen", "Gui/btnGooglePlay", popup,
                    &SignUpForGooglePlay::GooglePlayAuthClicked);
    return root;
}

engine::GameObject* BuildSwitch() {
    engine::GameObject* root = nullptr;
    auto* popup = PopupRoot<ConnectGoogleSwitchAccountPopup>(
        "ConnectGoogleSwitchAccountPopup", PopupType::ConnectGoogleSwitchAccountPopup, root);
    W::Term(root, "Title", {0.0f, 140.0f, 0.0f}, 640, 36, "Popups/txtSwitchAccountTitle");
    // Kept in a field because the next step needs its object, and because OnCloned remaps it for
    // each copy of the template.
    popup->_descLoc =
        W::Term(root, "Desc", {0.0f, 30.0f, 0.0f}, 640, 28, "Popups/txtSwitchAccountText");
    // The parameters sit on the same object as the text they fill. SetupPopup writes NAME and LVL
    // through this reference and skips them if it is null.
    popup->_locParams = popup->_descLoc->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    CaptionedButton(root, "BtnClose", -150.0f, "BtnGrey", "Gui/btnCancel", popup,
                    &ConnectGoogleSwitchAccountPopup::OnCloseClicked);
    CaptionedButton(root, "BtnConnect", 150.0f, "BtnGreen", "Popups/btnSwitchAccount", popup,
                    &ConnectGoogleSwitchAccountPopup::OnConnectClicked);
    return root;
}

// No field needs wiring here, as the text takes no parameters; the callback arrives later through
// SetupPopup.
engine::GameObject* BuildDisconnect() {
    engine::GameObject* root = nullptr;
    auto* popup = PopupRoot<DisconnectGoogleSwitchAccountPopup>(
        "DisconnectGoogleAccountPopup", PopupType::DisconnectGoogleAccountPopup, root);
    W::Term(root, "Title", {0.0f, 140.0f, 0.0f}, 640, 36, "Popups/txtDisconnectAccountTitle");
    W::Term(root, "Text", {0.0f, 30.0f, 0.0f}, 640, 28, "Popups/txtDisconnectAccountText");
    CaptionedButton(root, "BtnClose", -150.0f, "BtnGrey", "Gui/btnCancel", popup,
                    &DisconnectGoogleSwitchAccountPopup::OnCloseClicked);
    CaptionedButton(root, "BtnConnect", 150.0f, "BtnRed", "Popups/btnDisconnectAccount", popup,
                    &DisconnectGoogleSwitchAccountPopup::OnConnectClicked);
    return root;
}

}  // namespace

void InstallAccountLinkingPopups() {
    RegisterPopupTemplate(PopupType::SignUpForGooglePlayPopup, &BuildSignUp);
    RegisterPopupTemplate(PopupType::ConnectGoogleSwitchAccountPopup, &BuildSwitch);
    RegisterPopupTemplate(PopupType::DisconnectGoogleAccountPopup, &BuildDisconnect);
    // Neither lambda captures anything, so both stay valid for as long as the slots hold them; the
    // popup manager is looked up anew at each call. The opened popup is not passed back, so the
    // linker learns the outcome through its handler or, for a dropped switch offer, through
    // OnSwitchOfferDropped.
    PlatformHooks::ShowSwitchAccountPopupSlot() = [](const std::string& name, int32_t level,
                                                     PlatformHooks::SwitchHandler handler,
                                                     std::any parameter) {
        ShowConnectGoogleSwitchAccountPopup(name, level, std::move(handler), std::move(parameter));
    };
    PlatformHooks::ShowDisconnectPopupSlot() = [](std::function<void()> onConfirm) {
        ShowDisconnectGoogleAccountPopup(std::move(onConfirm));
    };
}

}  // namespace GameUI
