#pragma once
// The nine interface languages by index. The order is part of the realtime
// protocol: a created room carries its creator's language index in its room
// id, and other players show the room's name in that language.

#include <cstdint>
#include <optional>
#include <string_view>

class AvailableLanguagesHelper {
public:
    // Nothing (with an error line) for an index outside 0 to 8.
    static std::optional<std::string_view> GetLanguage(int32_t index);
    // Exact, case-sensitive match; -1 (with an error line) for another name.
    static int32_t GetIndex(std::string_view lang);
};
