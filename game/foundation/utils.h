#pragma once
// Shared routines of many areas: version comparison, money texts, text and
// collection routines, the kill-feed icon mapping, scene-object routines,
// small geometry routines for aim assist, and device and application
// routines. Main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <glm/vec3.hpp>

#include "engine/device/device.h"

namespace engine {
class Transform;
}

class Utils {
public:
    // [SECTION] Texts, numbers and collections.

    // 1, -1 or 0 by the runs of decimal digits of each text, compared as
    // numbers position by position over the shorter list ("1.2.10" > "1.2.9",
    // "1.2" == "1.2.1", "2" < "10"). Runs of any length compare exactly.
    static int32_t CompareVersion(std::string_view Version1, std::string_view Version2);
    // Groups of thousands split by a blank from 1000 up: "5 000",
    // "1 000 000"; below 1000 (negative amounts included) the plain number.
    static std::string GetMoneyFormattedStr(int32_t money);
    // At most maxLength characters (code points, so UTF-8 is never cut
    // inside a character).
    static std::string Truncate(std::string_view value, int32_t maxLength);
    // False for an empty text and one made only of blanks (character 32);
    // tabs and line breaks count as content.
    static bool DoesStringContainAnyCharacterExceptOfSpaces(std::string_view str);
    static std::string ReplacePathSlashes(std::string path);
    // {"items":<json>}, so a bare JSON array reads as the member "items".
    static std::string WrapJsonArray(std::string_view json);
    // "" when empty, else "[a, b, c]".
    template <class T>
    static std::string ArrayToString(std::span<const T> array);
    template <class T>
    static std::string ArrayToString(const std::vector<T>& array) {
        return ArrayToString(std::span<const T>(array));
    }
    // The values in the dictionary's order.
    template <class Dict>
    static std::vector<typename Dict::mapped_type> ConvertDictValuesToArray(const Dict& dict);
    // "Russian" for Belarusian, Russian and Ukrainian when no language has
    // been saved; otherwise the system language's own name.
    static std::string GetRelatedLanguage(engine::SystemLanguage lang, std::string_view SavedLang);
    // Logs a long text in pieces of maxRowCharacterdCount characters.
    static void CutAndLog(std::string_view str, int32_t maxRowCharacterdCount);
    // The debug log of the start-up chain and the catalogue loaders: silent.
    template <class... A>
    static void AddLog(std::string_view /*debugClass*/, std::string_view /*message*/,
                       const A&... /*args*/) {}

    // [SECTION] Items.

    // The kill-feed icon of an item's system name (exact match); other names
    // are their own icon.
    static std::string GetSpriteNameBySystemName(std::string_view systemName);

    // Red 1 gives index 0, Blue 2 index 1.
    template <class Team>
    static int32_t ToArrayIndex(Team team) {
        return static_cast<int32_t>(team) - 1;
    }

    // [SECTION] Scene objects.

    // The layer of the object and, depth first, of all its descendants.
    static void SetLayerRecursively(engine::Transform* tr, int32_t layer);
    // "root/child/object"; "" for none.
    static std::string GetFullPath(const engine::Transform* transform);

    // [SECTION] Geometry (heights are y).

    // The point of the segment from..to closest to v.
    static glm::vec3 HeightCalpmedProject(const glm::vec3& v, const glm::vec3& from,
                                          const glm::vec3& to);
    // The point of the segment at the height of v, clamped to its ends.
    static glm::vec3 HorizontalProject(const glm::vec3& v, const glm::vec3& from,
                                       const glm::vec3& to);
    static glm::vec3 ClampVectorByHeight(glm::vec3 v, float min, float max);
    // These sort vs in place (not stably) and return one element; an empty
    // list gives the zero vector.
    static glm::vec3 GetHeightUpperVector(std::span<glm::vec3> vs);
    static glm::vec3 GetHeightLowerVector(std::span<glm::vec3> vs);
    static glm::vec3 GetHeightMatchingVector(std::span<glm::vec3> vs, const glm::vec3& point);

    // [SECTION] Device and application.

    static void CloseApplication();
    static std::string GetDeviceID();
    // Two "[DeviceInfo]" lines with the device identifier.
    static void PrintDeviceIDsInfo();
    // The last address the device's own host name resolves to; "" when none.
    static std::string GetUserIP();
};

template <class T>
std::string Utils::ArrayToString(std::span<const T> array) {
    if (array.empty())
        return {};
    return fmt::format("[{}]", fmt::join(array, ", "));
}

template <class Dict>
std::vector<typename Dict::mapped_type> Utils::ConvertDictValuesToArray(const Dict& dict) {
    std::vector<typename Dict::mapped_type> values;
    values.reserve(dict.size());
    for (const auto& entry : dict)
        values.push_back(entry.second);
    return values;
}
