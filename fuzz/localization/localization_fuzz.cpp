// Feeds any text as the English table of data/localization (a folder under
// TMPDIR) and reads every term back. The tables never throw; a term with a
// translation has a text; a parameter leaves none of its placeholders.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "engine/localization/localization.h"
#include "engine/resources/resources.h"
#include "fuzz/fuzz_check.h"

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto f = std::filesystem::path(tmp ? tmp : "/tmp") /
                 ("localization_fuzz." + std::to_string(::getpid()));
        std::filesystem::create_directories(f / "localization");
        engine::Resources::SetDataFolder(f);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(Folder() / "localization" / "en.json",
                          std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    engine::Localization::Reload();
    for (const std::string& term : engine::Localization::TermKeys()) {
        const std::string shown = engine::Localization::GetText(term);
        if (engine::Localization::HasTranslation(term))
            FUZZ_CHECK(!shown.empty());
        const std::string with = engine::Localization::ApplyParameters(shown, {{"NAME", "x"}});
        FUZZ_CHECK(with.find("{[NAME]}") == std::string::npos);
    }
    return 0;
}
