#pragma once
// The shell of a social-network integration (Facebook and VKontakte): the
// operations exist with their arguments, the bridge captures a screenshot
// and keeps a log panel, and every network operation does nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine::ui {
class UILabel;
}
namespace GameLogic::JSON {
class JSON_ConnectSocial;
}

namespace SocialNets {

enum class SocialNetType : int32_t { facebook = 0, vkontakte = 1 };

class ISocialNets {
public:
    virtual ~ISocialNets() = default;
    virtual void Init() = 0;
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual void CheckAuthToken() = 0;
    virtual void GetStatus() = 0;
    virtual void GetFriends() = 0;
    virtual void GetUserInfo() = 0;
    virtual void SetStatus() = 0;
    virtual void PostOnWall(const std::vector<uint8_t>& picture) = 0;
    virtual void SendInvintation() = 0;
    virtual void SendImageToAlbum(const std::vector<uint8_t>& picture) = 0;
};

class SocialNetsManager final : public ISocialNets {
public:
    void Init() override {}
    void Login() override {}
    void Logout() override {}
    void CheckAuthToken() override {}
    void GetStatus() override {}
    void GetFriends() override {}
    void GetUserInfo() override {}
    void SetStatus() override {}
    void PostOnWall(const std::vector<uint8_t>&) override {}
    void SendInvintation() override {}
    void SendImageToAlbum(const std::vector<uint8_t>&) override {}

    bool CheckLoginStatus() { return false; }
    void FacebookFeedShare(const std::vector<uint8_t>&) {}
    void FacebookAppRequest(const std::vector<uint8_t>&) {}
    void FacebookShareLink(const std::vector<uint8_t>&) {}
    void FacebookFeed(const std::vector<uint8_t>&) {}

    // None of them is raised.
    static engine::Event<>& AnswerFromSocialNetRecieved();
    static engine::Event<SocialNetType, const GameLogic::JSON::JSON_ConnectSocial&>&
    ShowChangeUserPopup();
    static engine::Event<SocialNetType>& OnLogin();
    static engine::Event<SocialNetType>& OnLogout();
    static engine::Event<const std::string&>& SendLogMessage();
};

class SocialNetsBridge final : public engine::Component {
public:
    engine::Ref<engine::ui::UILabel> _logs;
    const std::vector<uint8_t>& ScreenShotBytes() const { return _screenShotBytes; }

    // [SECTION] Buttons, each given the network as its number.
    void Init(int32_t net);
    void Login(int32_t net);
    void Logout(int32_t net);
    void CheckAuthToken(int32_t net);
    void GetStatus(int32_t net);
    void GetFriends(int32_t net);
    void GetUserInfo(int32_t net);
    void SetStatus(int32_t net);
    void PostOnWall(int32_t net);
    void SendInvintation(int32_t net);
    void SendImageToAlbum(int32_t net);
    void ClearLogs();

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    // The dispatcher of the network actions: it runs none.
    void StartSocialAction(std::function<void()> /*action*/, int32_t /*net*/) {}
    void OnLog(const std::string& message);
    engine::Task TakeScreenShot();

    SocialNetsManager _manager;
    std::vector<uint8_t> _screenShotBytes;
    engine::Subscription _logSubscription;
};

}  // namespace SocialNets
