// Feeds any text as the translation the item-count label formats with the
// count (the first two bytes). It never throws and always shows the count.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "game/equipment_ui/boosts_info_panels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int32_t count = static_cast<int16_t>(data[0] | (data[1] << 8));
    const std::string format(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string text = GameUI::BoostTexts::Count(format, count);
    FUZZ_CHECK(text.find(std::to_string(count)) != std::string::npos);
    // Only the placeholders grow the text.
    FUZZ_CHECK(text.size() <= format.size() / 3 * 8 + 8);
    return 0;
}
