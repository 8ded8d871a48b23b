#include "game/platform/wall_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/http/transfer.h"
#include "engine/platform/services.h"
#include "engine/render/screen_capture.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/configuration.h"
#include "game/platform/platform_hooks.h"
#include "game/platform/web_call.h"

namespace {

struct State {
    std::string fileName = "photo";
    std::string uploadUrl;
    bool isUpdatedUploadUrl = false;
    std::string defaultHost = "localhost";
    std::vector<std::string> allowedHosts;
    bool pending = false;
    engine::Subscription page;
};

State& S() {
    static State s;
    static engine::StaticReset reset{"WallManager", [] { s = State{}; }};
    return s;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The authority of an HTTPS address ("host:port"); nothing for another
// scheme or no host.
std::optional<std::string> HttpsAuthority(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (Lower(url.substr(0, kScheme.size())) != kScheme)
        return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return std::nullopt;
    return Lower(authority);
}

bool Allowed(const std::string& authority) {
    const State& s = S();
    const std::string host =
        authority.substr(0, authority.rfind(':') == std::string::npos || authority.back() == ']'
                                ? authority.size()
                                : authority.rfind(':'));
    auto matches = [&](const std::string& entry) {
        const std::string e = Lower(entry);
        return e == authority || e == host;
    };
    return matches(s.defaultHost) ||
           std::any_of(s.allowedHosts.begin(), s.allowedHosts.end(), matches);
}

// The page sets the address and the file name through messages.
void ListenToPage() {
    State& s = S();
    if (s.page)
        return;
    s.page = engine::platform::Services::Page().Received.Subscribe(
        [](const std::string& receiver, const std::string& value) {
            if (receiver == "WallManager.UploadUrl")
                WallManager::SetUploadUrl(value);
            else if (receiver == "WallManager.FileName")
                WallManager::SetFileName(value);
        });
}

}  // namespace

WallManager* WallManager::Instance() {
    ListenToPage();
    if (WallManager* live = engine::SceneInstance<WallManager>::Get())
        return live;
    return engine::GameObject::Create("WallManager")->AddComponent<WallManager>();
}

void WallManager::Awake() {
    engine::SceneInstance<WallManager>::Set(this);
}

void WallManager::OnDestroy() {
    // A capture that ends with its scene is no longer pending.
    if (_capturing)
        S().pending = false;
    engine::SceneInstance<WallManager>::Clear(this);
}

const std::string& WallManager::FileName() {
    return S().fileName;
}

void WallManager::SetFileName(std::string value) {
    engine::Log::Info("[WallManager] Set FileName: {}", value);
    S().fileName = std::move(value);
}

std::string WallManager::UploadUrl() {
    const State& s = S();
    return s.isUpdatedUploadUrl ? s.uploadUrl : "https://" + s.defaultHost + "/upload.php";
}

bool WallManager::SetUploadUrl(const std::string& value) {
    const auto authority = HttpsAuthority(value);
    if (!WebCall::Enabled() || !authority || !Allowed(*authority)) {
        engine::Log::Warning("[WallManager] refused the upload address {}", value);
        return false;
    }
    State& s = S();
    s.uploadUrl = value;
    s.isUpdatedUploadUrl = true;
    engine::Log::Info("[WallManager] Set UploadUrl: {}", value);
    return true;
}

bool WallManager::IsUpdatedUploadUrl() {
    return S().isUpdatedUploadUrl;
}

bool WallManager::CapturePending() {
    return S().pending;
}

void WallManager::SetDefaultUploadHost(std::string host) {
    S().defaultHost = std::move(host);
}

void WallManager::SetAllowedUploadHosts(std::vector<std::string> hosts) {
    S().allowedHosts = std::move(hosts);
}

bool WallManager::IsSocialServer() {
    const ServerType type = Configuration::SType();
    return type == ServerType::VK || type == ServerType::OD || type == ServerType::MM;
}

void WallManager::CreateAndUpload(float x, float y, float width, float height) {
    engine::Log::Error(game::FormatComposite(
        "CreateAndUpload Rect: (x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", x, y, width,
        height));
    ListenToPage();
    State& s = S();
    if (s.pending) {
        engine::Log::Warning("[WallManager] a capture is pending already");
        return;
    }
    if (IsSocialServer() && !s.isUpdatedUploadUrl)
        WebCall::NeedWallUploadUrl();
    s.pending = true;
    WallManager* wall = Instance();
    wall->_capturing = true;
    wall->StartTask(wall->Capture({x, y, width, height}));
}

engine::Task WallManager::Capture(engine::ScreenRect rect) {
    co_await engine::EndOfFrame();
    std::vector<uint8_t> png = engine::EncodePng(engine::ScreenCapture::ReadPixels(rect));
    std::string bytes(png.begin(), png.end());
    double waited = 0;
    while (IsSocialServer() && !S().isUpdatedUploadUrl) {
        if (waited >= URL_WAIT_TIMEOUT) {
            engine::Log::Error("[WallManager] no upload address from the page in {} s",
                               URL_WAIT_TIMEOUT);
            S().pending = false;
            _capturing = false;
            co_return;
        }
        co_await engine::Seconds(1.0);
        waited += 1.0;
    }
    co_await Upload(std::move(bytes));
    S().pending = false;
    _capturing = false;
}

engine::Task WallManager::Upload(std::string png) {
    if (engine::Screen::fullScreen())
        engine::Screen::SetFullScreen(false);
    const std::string fileName =
        game::FormatComposite("screen_{0}_{1}.png", PlatformHooks::LocalUserID(),
                              static_cast<float>(engine::Time::time()));
    auto transfer = engine::http::Transfer::PostFile(
        UploadUrl(), {"photo", fileName, "image/png", std::move(png)});
    transfer->Send();
    co_await transfer;
    if (transfer->Failed()) {
        engine::Log::Error(transfer->error());
        co_return;
    }
    engine::Log::Info("Finished Uploading Screenshot: {}", transfer->text());
    if (IsSocialServer())
        WebCall::WallUploaded(transfer->text());
}
