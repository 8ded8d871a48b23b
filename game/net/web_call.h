#pragma once
// The bridge to the web page that hosts the client in a browser: four fixed
// calls into the page's script, made only while Configuration's
// EnableExternal is on (off by default). The page answers by calling into
// the client with the upload address, which the uploaders handle.

#include <string>

#include "engine/core/component.h"

class WebCall : public engine::Component {
public:
    // The bridge of the current scene; made on first use on an object named
    // "WebCall", which ends with its scene.
    static WebCall* Instance();

    // Makes the bridge object (the battle HUD calls it when it starts).
    static void Init();
    // "ScreenShots.TakeScreenShot();"
    static void NeedUploadUrl();
    // "Wall.GetUploadUrl();"
    static void NeedWallUploadUrl();
    // "ScreenShots.UploadDone" / "Wall.UploadDone" with the upload answer as
    // its one argument: the answer itself when it is JSON, else a JSON
    // string holding its text.
    static void ScreenUploaded(const std::string& answer);
    static void WallUploaded(const std::string& answer);

    void Awake() override;
    void OnDestroy() override;
};
