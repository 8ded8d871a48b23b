#pragma once
// Shared routines of many areas: version comparison, money texts, text and
// collection routines, the kill-feed icon mapping, scene-object routines,
// small geometry routines for aim assist, and device and application
// routines. Main thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/bounds.h"
#include "engine/device/device.h"

namespace engine {
class Transform;
}

namespace engine::ui {
class UIAtlas;
class UISprite;
}  // namespace engine::ui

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

    // [SECTION] Sprites.

    // Sizes the widget to fit maxSpriteSize keeping its atlas sprite's aspect
    // ratio (sizes truncated toward zero).
    static void FitSprite(engine::ui::UISprite* sprite, const glm::vec2& maxSpriteSize);
    // Every sprite of the atlas without borders.
    static void RemoveAllSpriteBorders(engine::ui::UIAtlas* atlas);

    // [SECTION] Boxes and debug lines.

    // min; (min x, max y, min z); max; (max x, min y, max z).
    static std::array<glm::vec3, 4> GetBoundsVertices(const engine::Bounds& bounds);
    // The box in the local space of `relativeTo`, flat in depth.
    static engine::Bounds ConvertFromWorldToLocalBounds(const engine::Bounds& worldBounds,
                                                        const engine::Transform* relativeTo);
    // A box centred at (0.5, 0.5, 0.5) with `scaleOffset` as its size on every axis.
    static engine::Bounds viewportBounds(float scaleOffset);
    // Red line from v to its projection on `normal`.
    static void DebugProjection(const glm::vec3& v, const glm::vec3& normal);
    // Red line from v to its clamped projection on from..to, green line from..to.
    static void DebugProjection(const glm::vec3& v, const glm::vec3& from, const glm::vec3& to);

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
