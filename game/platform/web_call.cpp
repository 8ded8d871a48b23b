#include "game/platform/web_call.h"

#include "engine/platform/services.h"
#include "game/foundation/configuration.h"

namespace {

void Call(const char* function, const std::string& argument) {
    if (WebCall::Enabled())
        engine::platform::Services::Page().Call(function, argument);
}

}  // namespace

bool WebCall::Enabled() {
    return Configuration::EnableExternal() && engine::platform::Services::Page().Available();
}

void WebCall::NeedUploadUrl() {
    Call("NeedUploadUrl", "");
}

void WebCall::NeedWallUploadUrl() {
    Call("NeedWallUploadUrl", "");
}

void WebCall::ScreenUploaded(const std::string& answer) {
    Call("ScreenUploaded", answer);
}

void WebCall::WallUploaded(const std::string& answer) {
    Call("WallUploaded", answer);
}
