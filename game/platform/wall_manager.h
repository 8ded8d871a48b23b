#pragma once
// Posts a picture of the game to a social network's wall: captures a
// rectangle of the screen at the end of the frame as a PNG and posts it as a
// form upload with one file field, "photo". Builds of the social networks'
// server types (VK, OD, MM) run inside a hosting page, which gives the
// upload address and gets the upload's answer.
//
// The page's entry points are the static operations. An address is taken
// only while calls to the page are allowed, over HTTPS, and to a host of the
// allow list. One capture is pending at a time; one that waits for the
// page's address gives up after URL_WAIT_TIMEOUT seconds.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "engine/render/screen.h"

class WallManager final : public engine::Component {
public:
    static constexpr double URL_WAIT_TIMEOUT = 30.0;

    // Made on first use as an object "WallManager" of the current scene; the
    // next scene makes a new one.
    static WallManager* Instance();

    static void CreateAndUpload(float x, float y, float width, float height);

    // Not used by the upload: the form field stays "photo".
    static const std::string& FileName();
    static void SetFileName(std::string value);
    static std::string UploadUrl();
    // False (with a warning) when the address is refused.
    static bool SetUploadUrl(const std::string& value);
    static bool IsUpdatedUploadUrl();
    static bool CapturePending();

    // [SECTION] Settings of the build.
    // The host (with its port when not 443) of the default address, which
    // is "https://<host>/upload.php"; it is on the allow list.
    static void SetDefaultUploadHost(std::string host);
    static void SetAllowedUploadHosts(std::vector<std::string> hosts);

    void Awake() override;
    void OnDestroy() override;

private:
    static bool IsSocialServer();
    engine::Task Capture(engine::ScreenRect rect);
    engine::Task Upload(std::string png);

    bool _capturing = false;  // hosts the pending capture
};
