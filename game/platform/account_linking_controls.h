#pragma once
// The screens through which the player reaches account linking: the account
// button (link while a guest, unlink once linked) with its look, the
// one-time sign-up offer of the menu, and the two confirmations the linker
// asks for (switch to the profile that owns the platform account, confirm an
// unlink). Button reactions wait for the end of the frame, so the UI toolkit
// has finished handling the click first; only the offer's dismiss acts at
// once.

#include <any>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/platform/social_nets.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UILocalize;
class UILocalizeParams;
class UISprite;
}  // namespace engine::ui

// The base of account buttons: two state objects, exactly one active.
class SocialConnectButton : public engine::Component {
public:
    SocialConnectButton() = default;
    SocialConnectButton(const SocialConnectButton&) = default;

    engine::Ref<engine::GameObject> _stateConnected;
    engine::Ref<engine::GameObject> _stateDisconnected;

    bool IsConnected = false;

    void SetButtonState(bool isConnected);
    // Opens a waiting popup when this button has none open.
    void ShowWaitingPopup();
    // [SECTION] Virtual operations, in slot order.
    // What a click runs at the end of its frame.
    virtual engine::Task ClickAtNextFrame();
    // Closes the waiting popup this button opened; the kind is not read.
    virtual void HideWaitingPopup(SocialNets::SocialNetType kind);

    GameUI::PopupInfo* WaitingPopup() const { return _waitingPopup.Get(); }

protected:
    void OnCloned(const engine::CloneMap& map) override;

    engine::Ref<GameUI::PopupInfo> _waitingPopup;
};

namespace GameUI {

// The account button: links a guest, asks to unlink a linked player.
class SocialPlatformConnectButton : public SocialConnectButton {
public:
    SocialPlatformConnectButton() = default;
    SocialPlatformConnectButton(const SocialPlatformConnectButton&) = default;

    void OnChangeUserClicked();
    engine::Task ClickAtNextFrame() override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnConnect();
    void OnConnectError(const std::string& text);
    void Unsubscribe();

    engine::EventToken _completeToken{};
    engine::EventToken _errorToken{};
    bool _subscribed = false;
};

}  // namespace GameUI

// The look of the account button: an icon and a text per state.
class SocialPlatformButton : public engine::Component {
public:
    SocialPlatformButton() = default;
    SocialPlatformButton(const SocialPlatformButton&) = default;

    engine::Ref<engine::ui::UISprite> _iconSpriteOn;
    engine::Ref<engine::ui::UISprite> _iconSpriteOff;
    engine::Ref<engine::ui::UILocalize> _textOnLoc;
    engine::Ref<engine::ui::UILocalize> _textOffLoc;

    void PrepareView(const std::string& iconOn, const std::string& iconOff,
                     const std::string& termOn, const std::string& termOff);

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;
};

namespace GameUI {

// The one-time offer to sign in with the games service.
class SignUpForGooglePlay : public PopupInfo {
public:
    SignUpForGooglePlay() = default;
    SignUpForGooglePlay(const SignUpForGooglePlay&) = default;

    void OnClickOk();
    void GooglePlayAuthClicked();

private:
    engine::Task AuthorizeAtEndOfFrame();
};

// Offers a switch to the game profile (NAME, LVL) the platform account
// belongs to.
class ConnectGoogleSwitchAccountPopup : public PopupInfo {
public:
    using Callback = std::function<void(const std::any&)>;

    ConnectGoogleSwitchAccountPopup() = default;
    ConnectGoogleSwitchAccountPopup(const ConnectGoogleSwitchAccountPopup&) = default;

    engine::Ref<engine::ui::UILocalize> _descLoc;
    engine::Ref<engine::ui::UILocalizeParams> _locParams;

    void SetupPopup(const std::string& userName, int32_t level, Callback callback, std::any param);
    void OnConnectClicked();
    void OnCloseClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
    void OnDestroy() override;

private:
    engine::Task Answer(bool confirmed);

    std::any _actionParam;
    Callback callbackAction;
    bool _answered = false;
};

// Asks the player to confirm an unlink.
class DisconnectGoogleSwitchAccountPopup : public PopupInfo {
public:
    DisconnectGoogleSwitchAccountPopup() = default;
    DisconnectGoogleSwitchAccountPopup(const DisconnectGoogleSwitchAccountPopup&) = default;

    void SetupPopup(std::function<void()> callback) { callbackAction = std::move(callback); }
    void OnConnectClicked();
    void OnCloseClicked();

private:
    engine::Task Answer(bool confirmed);

    std::function<void()> callbackAction;
};

// The two confirmations as the linker opens them.
ConnectGoogleSwitchAccountPopup* ShowConnectGoogleSwitchAccountPopup(
    const std::string& userName, int32_t level, ConnectGoogleSwitchAccountPopup::Callback callback,
    std::any param);
DisconnectGoogleSwitchAccountPopup* ShowDisconnectGoogleAccountPopup(
    std::function<void()> callback);

// Registers the three popups' templates (a path with a prefab keeps it) and
// hands the two confirmations to the linker's popup slots.
void InstallAccountLinkingPopups();

}  // namespace GameUI
