// Feeds any text to the stored HUD layout's reader, in English and in a
// comma language. The reader returns records or fails with LayoutError,
// nothing else; every record written back reads the same; a coordinate
// that reads is finite and reads the same again once written.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/localization/localization.h"
#include "fuzz/fuzz_check.h"
#include "game/battle_ui/hud_layout.h"

using GameHUDConstructor::HUDLayout;
using GameHUDConstructor::LayoutError;

namespace {

void CheckCoordinate(std::string_view text) {
    const auto value = HUDLayout::ParseCoordinate(text);
    if (!value)
        return;
    FUZZ_CHECK(std::isfinite(*value));
    const auto again = HUDLayout::ParseCoordinate(HUDLayout::FormatCoordinate(*value));
    FUZZ_CHECK(again && *again == *value);
}

void CheckLayout(std::string_view text) {
    std::vector<HUDLayout::ObjectData> records;
    try {
        records = HUDLayout::ParseRecords(text);
    } catch (const LayoutError&) {
        return;
    }
    // A record whose coordinate does not read is left out, not read as some
    // number.
    for (const HUDLayout::ObjectData& r : records)
        for (int i = 0; i < 3; ++i)
            FUZZ_CHECK(std::isfinite(r.position[i]) && std::isfinite(r.scale[i]));
    const std::string written = HUDLayout::WriteRecords(records);
    const std::vector<HUDLayout::ObjectData> back = HUDLayout::ParseRecords(written);
    FUZZ_CHECK(back.size() == records.size());
    for (size_t i = 0; i < back.size(); ++i) {
        FUZZ_CHECK(back[i].position == records[i].position);
        FUZZ_CHECK(back[i].scale == records[i].scale);
        (void)HUDLayout::Acceptable(back[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* language : {"en", "ru"}) {
        engine::Localization::SetCurrentLanguageCode(language);
        CheckCoordinate(text);
        CheckLayout(text);
    }
    return 0;
}
