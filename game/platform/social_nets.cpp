#include "game/platform/social_nets.h"

#include "engine/render/screen_capture.h"
#include "engine/ui/ui_label.h"
#include "game/platform/json_connect_social.h"

namespace SocialNets {

#define SOCIAL_NETS_EVENT(name, ...)                        \
    engine::Event<__VA_ARGS__>& SocialNetsManager::name() { \
        static engine::Event<__VA_ARGS__> event;            \
        return event;                                       \
    }
SOCIAL_NETS_EVENT(AnswerFromSocialNetRecieved)
SOCIAL_NETS_EVENT(ShowChangeUserPopup, SocialNetType, const GameLogic::JSON::JSON_ConnectSocial&)
SOCIAL_NETS_EVENT(OnLogin, SocialNetType)
SOCIAL_NETS_EVENT(OnLogout, SocialNetType)
SOCIAL_NETS_EVENT(SendLogMessage, const std::string&)
#undef SOCIAL_NETS_EVENT

void SocialNetsBridge::OnEnable() {
    _logSubscription =
        SocialNetsManager::SendLogMessage().Subscribe(engine::Bind(this, &SocialNetsBridge::OnLog));
}

void SocialNetsBridge::OnDisable() {
    _logSubscription.Reset();
}

void SocialNetsBridge::Start() {
    StartTask(TakeScreenShot());
}

engine::Task SocialNetsBridge::TakeScreenShot() {
    co_await engine::EndOfFrame();
    _screenShotBytes = engine::EncodePng(
        engine::ScreenCapture::ReadPixels({0, 0, static_cast<float>(engine::Screen::width()),
                                           static_cast<float>(engine::Screen::height())}));
}

void SocialNetsBridge::OnLog(const std::string& message) {
    if (engine::ui::UILabel* logs = _logs.Get())
        logs->SetText(logs->text() + message + "\n");
}

void SocialNetsBridge::ClearLogs() {
    if (engine::ui::UILabel* logs = _logs.Get())
        logs->SetText("");
}

#define SOCIAL_NETS_BUTTON(name)                             \
    void SocialNetsBridge::name(int32_t net) {               \
        StartSocialAction([this] { _manager.name(); }, net); \
    }
SOCIAL_NETS_BUTTON(Init)
SOCIAL_NETS_BUTTON(Login)
SOCIAL_NETS_BUTTON(Logout)
SOCIAL_NETS_BUTTON(CheckAuthToken)
SOCIAL_NETS_BUTTON(GetStatus)
SOCIAL_NETS_BUTTON(GetFriends)
SOCIAL_NETS_BUTTON(GetUserInfo)
SOCIAL_NETS_BUTTON(SetStatus)
SOCIAL_NETS_BUTTON(SendInvintation)
#undef SOCIAL_NETS_BUTTON

void SocialNetsBridge::PostOnWall(int32_t net) {
    StartSocialAction([this] { _manager.PostOnWall(_screenShotBytes); }, net);
}

void SocialNetsBridge::SendImageToAlbum(int32_t net) {
    StartSocialAction([this] { _manager.SendImageToAlbum(_screenShotBytes); }, net);
}

}  // namespace SocialNets
