/*
 * Forwards requests for upload addresses and finished upload answers to the script of the hosting
 * page. The static calls check the configuration switch themselves and go straight to the engine's
 * Application, so none of them needs Init to have run. The component registers itself in Awake and
 * withdraws in OnDestroy, which is how Instance finds the live one.
 */
#include "game/net/web_call.h"

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "game/foundation/configuration.h"

namespace {

// A JSON text as it stands (written compactly, members in their order), or
// a JSON string holding any other text.
std::string JsonArgument(const std::string& answer) {
    // With exceptions turned off, a text that does not parse comes back as a discarded value
    // instead of throwing. So [1, 2] is passed on as [1,2], while the bare word busy is passed on
    // as "busy", quotes included.
    const auto parsed = nlohmann::ordered_json::parse(answer, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json(answer).dump() : parsed.dump();
}

}  // namespace

WebCall* WebCall::Instance() {
    if (WebCall* live = engine::SceneInstance<WebCall>::Get())
        return live;
    return engine::GameObject::Create("WebCall")->AddComponent<WebCall>();
}

void WebCall::Awake() {
    engine::SceneInstance<WebCall>::Set(this);
}

void WebCall::OnDestroy() {
    engine::SceneInstance<WebCall>::Clear(this);
}

void WebCall::Init() {
    if (Configuration::EnableExternal())
        Instance();
}

void WebCall::NeedUploadUrl() {
    if (Configuration::EnableExternal())
        engine::Application::ExternalEval("ScreenShots.TakeScreenShot();");
}

void WebCall::NeedWallUploadUrl() {
    if (Configuration::EnableExternal())
        engine::Application::ExternalEval("Wall.GetUploadUrl();");
}

void WebCall::ScreenUploaded(const std::string& answer) {
    if (Configuration::EnableExternal())
        engine::Application::ExternalCall("ScreenShots.UploadDone", JsonArgument(answer));
}

void WebCall::WallUploaded(const std::string& answer) {
    if (Configuration::EnableExternal())
        engine::Application::ExternalCall("Wall.UploadDone", JsonArgument(answer));
}
