// Feeds any text to the full and the lite profile load. Neither throws, and
// a full load completes only once it has taken the player's name.

#include <any>
#include <cstdint>
#include <string>

#include "engine/core/statics.h"
#include "fuzz/fuzz_check.h"
#include "game/profile/local_user.h"
#include "game/profile/local_user_load_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int loaded = 0;
    {
        auto sub = LocalUser::LoadManager().OnLoadData.Subscribe([&] { ++loaded; });
        auto failed = LocalUser::LoadManager().OnLoadError.Subscribe(
            [](const std::any&, ErrorLauncherTypes, int32_t) {});
        LocalUser::LoadManager().OnRefresh(text, "page=pl&act=i");
        LocalUser::LoadManager().OnRefreshLite(text);
    }
    FUZZ_CHECK(!loaded || LocalUser::Name().has_value());
    engine::Statics::ResetAll();
    return 0;
}
