/*
 * Gathers independent helpers for texts, item icons, scene objects, geometry and the device. They
 * keep no changing state between calls: results come back as values, while some routines alter the
 * widget, atlas, object or span they are handed. A few build on others, as CompareVersion does on
 * DigitRuns and the segment form of DebugProjection on HeightCalpmedProject.
 */
#include "game/foundation/utils.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/core/utf8.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_sprite.h"

// Sections: texts and numbers, items, scene objects, geometry,
// device and application.

namespace {

// The last digit stays even when it is zero, so "000" becomes "0" and compares equal to "0".
std::string_view StripLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// Everything but decimal digits separates runs: "1.02b3" gives "1", "2" and "3". The views point
// into the given text, which must outlive them.
std::vector<std::string_view> DigitRuns(std::string_view text) {
    std::vector<std::string_view> runs;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        runs.push_back(StripLeadingZeros(text.substr(start, i - start)));
    }
    return runs;
}

constexpr auto kByHeight = [](const glm::vec3& a, const glm::vec3& b) { return a.y < b.y; };

}  // namespace

// [SECTION] Texts and numbers.

int32_t Utils::CompareVersion(std::string_view Version1, std::string_view Version2) {
    const auto a = DigitRuns(Version1);
    const auto b = DigitRuns(Version2);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Without leading zeros, the longer run is the larger number.
        if (a[i].size() != b[i].size())
            return a[i].size() > b[i].size() ? 1 : -1;
        // Runs of equal length order as text just as they do as numbers, so "19" comes before "21"
        // without a conversion that could overflow.
        if (const int c = a[i].compare(b[i]); c != 0)
            return c > 0 ? 1 : -1;
    }
    // Also reached when either text has no digits at all, so "beta" counts as equal to "1.2".
    return 0;
}

std::string Utils::GetMoneyFormattedStr(int32_t money) {
    if (money < 1000)
        return fmt::format("{}", money);
    if (money < 1000000)
        return fmt::format("{} {:03}", money / 1000, money % 1000);
    // Padding keeps the inner zeros: 1005007 gives "1 005 007". The millions are not split
    // further, so 1234000000 gives "1234 000 000".
    return fmt::format("{} {:03} {:03}", money / 1000000, money / 1000 % 1000, money % 1000);
}

std::string Utils::Truncate(std::string_view value, int32_t maxLength) {
    // A negative length would turn into a huge size_t and cut nothing, so it becomes 0 and gives
    // an empty text.
    const size_t limit = maxLength < 0 ? 0 : static_cast<size_t>(maxLength);
    return std::string(engine::utf8::Prefix(value, limit));
}

bool Utils::DoesStringContainAnyCharacterExceptOfSpaces(std::string_view str) {
    return std::any_of(str.begin(), str.end(), [](char c) { return c != ' '; });
}

std::string Utils::ReplacePathSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The text goes in unchecked, so the result is valid JSON only if the argument is.
std::string Utils::WrapJsonArray(std::string_view json) {
    std::string out = "{\"items\":";
    out += json;
    out += '}';
    return out;
}

std::string Utils::GetRelatedLanguage(engine::SystemLanguage lang, std::string_view SavedLang) {
    using engine::SystemLanguage;
    // A non-empty SavedLang only switches this mapping off; its value is not what the method
    // returns.
    if (SavedLang.empty() && (lang == SystemLanguage::Belarusian ||
                              lang == SystemLanguage::Russian || lang == SystemLanguage::Ukrainian))
        return "Russian";
    return std::string(engine::SystemLanguageName(lang));
}

void Utils::CutAndLog(std::string_view str, int32_t maxRowCharacterdCount) {
    const size_t length = engine::utf8::Count(str);
    engine::Log::Info("[CutAndLog] START! Lenght={0}", length);
    if (str.empty()) {
        engine::Log::Error("[CutAndLog] 'str' is null or empty");
    } else if (maxRowCharacterdCount <= 0 || length <= static_cast<size_t>(maxRowCharacterdCount)) {
        // A piece size of 0 or less cannot cut anything: the text goes whole.
        engine::Log::Info("chunk 1/1:\n{0}", str);
    } else {
        const auto size = static_cast<size_t>(maxRowCharacterdCount);
        const size_t total = length / size;
        // Ten characters with size 4 give pieces starting at 0, 4 and 8, labelled 0/2, 1/2 and
        // 2/2.
        for (size_t index = 0, start = 0; start < length; ++index, start += size) {
            // start counts characters while substr needs byte positions, so both ends are
            // converted; slicing by start itself could split a multi-byte character.
            const size_t from = engine::utf8::Offset(str, start);
            const size_t to = engine::utf8::Offset(str, start + size);
            engine::Log::Info("chunk {0}/{1}:\n{2}", index, total, str.substr(from, to - from));
        }
    }
    engine::Log::Info("[CutAndLog] END! Lenght={0}", length);
}

// [SECTION] Items.

std::string Utils::GetSpriteNameBySystemName(std::string_view systemName) {
    struct Icon {
        std::string_view systemName;
        std::string_view sprite;
    };
    static constexpr Icon kIcons[] = {
        {"MK2", "Grenade"},
        {"M26", "Grenade"},
        {"M67", "Grenade"},
        {"SR_SteyrB01", "SR_Steyr"},
        {"MG_AUG2_O", "MG_AUG1_O"},
        {"MG_AUG3_O", "MG_AUG1_O"},
        {"MG_AUG4_O", "MG_AUG1_O"},
        {"GG_M134B02", "GG_M134"},
        {"GG_M134B03", "GG_M134"},
        {"MG_UMP45VKKS_O", "MG_UMP45D2_O"},
        {"MG_UMP45D_O", "MG_UMP45D2_O"},
        {"GL_Milkor_A", "GL_Milkor"},
        {"SR_Wildcat2", "SR_Wildcat1"},
        {"RL_RPG7B02", "RL_RPG7"},
        {"MG_AK47B06", "MG_AK47"},
        {"MG_AK47B07", "MG_AK47"},
        {"MG_AK47B08", "MG_AK47"},
        {"HG_GlockB01_S", "HG_Glock_S"},
        {"MG_M4_O", "MG_M4"},
        {"SR_ArcticB01", "SR_Arctic"},
        {"OHCA_Candy2", "OHCA_Candy"},
    };
    // One lookup only: the icon found is not looked up again as a system name.
    for (const Icon& icon : kIcons)
        if (icon.systemName == systemName)
            return std::string(icon.sprite);
    return std::string(systemName);
}

// [SECTION] Scene objects.

void Utils::SetLayerRecursively(engine::Transform* tr, int32_t layer) {
    if (tr == nullptr || tr->gameObject() == nullptr)
        return;
    tr->gameObject()->SetLayerRecursively(layer);
}

std::string Utils::GetFullPath(const engine::Transform* transform) {
    return transform ? transform->GetPath() : std::string();
}

// [SECTION] Geometry.

void Utils::FitSprite(engine::ui::UISprite* sprite, const glm::vec2& maxSpriteSize) {
    const engine::ui::UISpriteData* data = sprite ? sprite->GetAtlasSprite() : nullptr;
    // A missing widget and a missing atlas sprite both end here, before the sizes are used. The
    // size checks also keep the divisions by w and h below away from zero.
    if (!data || data->width <= 0 || data->height <= 0) {
        engine::Log::Error("spriteData is null");
        return;
    }
    const float w = static_cast<float>(data->width);
    const float h = static_cast<float>(data->height);
    // Fills the width first and falls back to the height if that is too tall. A 200 x 100 sprite
    // in a 100 x 40 limit first gets 100 x 50, then 80 x 40.
    float width = maxSpriteSize.x;
    float height = maxSpriteSize.x * h / w;
    if (height > maxSpriteSize.y) {
        width = maxSpriteSize.y * w / h;
        height = maxSpriteSize.y;
    }
    sprite->SetDimensions(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

void Utils::RemoveAllSpriteBorders(engine::ui::UIAtlas* atlas) {
    if (!atlas)
        return;
    // The loop walks a copy of the list, so the AddSprite calls cannot invalidate it.
    const std::vector<engine::ui::UISpriteData> sprites = atlas->spriteList();
    for (engine::ui::UISpriteData data : sprites) {
        data.borderLeft = data.borderRight = data.borderTop = data.borderBottom = 0;
        atlas->AddSprite(std::move(data));
    }
}

// The corners run around a rectangle whose low-x edge lies at the minimum z and whose high-x edge
// lies at the maximum z. For a box flat in depth this is its outline.
std::array<glm::vec3, 4> Utils::GetBoundsVertices(const engine::Bounds& bounds) {
    const glm::vec3 lo = bounds.min(), hi = bounds.max();
    return {lo, glm::vec3(lo.x, hi.y, lo.z), hi, glm::vec3(hi.x, lo.y, hi.z)};
}

engine::Bounds Utils::ConvertFromWorldToLocalBounds(const engine::Bounds& worldBounds,
                                                    const engine::Transform* relativeTo) {
    const glm::vec3 c = worldBounds.center;
    const glm::vec3 e = worldBounds.extents;
    // Without a relativeTo, points pass through unchanged and the box is measured in world space.
    auto local = [relativeTo](const glm::vec3& p) {
        return relativeTo ? relativeTo->InverseTransformPoint(p) : p;
    };
    const float width =
        std::abs(local(c + glm::vec3(e.x, 0, 0)).x) + std::abs(local(c - glm::vec3(e.x, 0, 0)).x);
    const float height =
        std::abs(local(c + glm::vec3(0, e.y, 0)).y) + std::abs(local(c - glm::vec3(0, e.y, 0)).y);
    return engine::Bounds(local(c), glm::vec3(width, height, 0));
}

engine::Bounds Utils::viewportBounds(float scaleOffset) {
    return engine::Bounds(glm::vec3(0.5f), glm::vec3(scaleOffset));
}

void Utils::DebugProjection(const glm::vec3& v, const glm::vec3& normal) {
    const float len2 = glm::dot(normal, normal);
    // Dividing by the squared length lets normal have any length: v (3, 4, 0) on (0, 2, 0) gives 8
    // / 4 = 2 and so (0, 4, 0). A zero normal projects to the origin.
    const glm::vec3 projected = len2 > 0 ? normal * (glm::dot(v, normal) / len2) : glm::vec3(0);
    engine::DebugDraw::DrawLine(v, projected, engine::DebugDraw::kRed);
}

void Utils::DebugProjection(const glm::vec3& v, const glm::vec3& from, const glm::vec3& to) {
    engine::DebugDraw::DrawLine(v, HeightCalpmedProject(v, from, to), engine::DebugDraw::kRed);
    engine::DebugDraw::DrawLine(from, to, engine::DebugDraw::kGreen);
}

glm::vec3 Utils::HeightCalpmedProject(const glm::vec3& v, const glm::vec3& from,
                                      const glm::vec3& to) {
    const glm::vec3 segment = to - from;
    const float lengthSquared =
        segment.x * segment.x + segment.y * segment.y + segment.z * segment.z;
    // Ends that coincide would make the division below 0 / 0.
    if (lengthSquared == 0.0f)
        return from;
    const glm::vec3 offset = v - from;
    // t is the share of the way along the segment. For from (0, 0, 0), to (10, 0, 0) and v (4, 3,
    // 0) it is 40 / 100 = 0.4, giving (4, 0, 0); the clamp holds points beyond an end at that end.
    float t = (offset.x * segment.x + offset.y * segment.y + offset.z * segment.z) / lengthSquared;
    t = std::clamp(t, 0.0f, 1.0f);
    return from + segment * t;
}

// Expects from to be the lower end, since any v at or below its height returns from at once.
glm::vec3 Utils::HorizontalProject(const glm::vec3& v, const glm::vec3& from, const glm::vec3& to) {
    if (v.y <= from.y)
        return from;
    if (v.y > to.y)
        return to;
    // The two checks above leave from.y < v.y <= to.y, so the divisor is positive. Between heights
    // 2 and 6, a v at height 3 gives t = 0.25.
    const float t = (v.y - from.y) / (to.y - from.y);
    return from + (to - from) * t;
}

glm::vec3 Utils::ClampVectorByHeight(glm::vec3 v, float min, float max) {
    if (v.y < min) {
        v.y = min;
    } else if (v.y > max) {
        v.y = max;
    }
    return v;
}

glm::vec3 Utils::GetHeightUpperVector(std::span<glm::vec3> vs) {
    if (vs.empty())
        return glm::vec3(0.0f);
    // Ascending height puts the highest point last; among points of equal height, which one is
    // returned is not fixed.
    std::sort(vs.begin(), vs.end(), kByHeight);
    return vs.back();
}

glm::vec3 Utils::GetHeightLowerVector(std::span<glm::vec3> vs) {
    if (vs.empty())
        return glm::vec3(0.0f);
    std::sort(vs.begin(), vs.end(), kByHeight);
    return vs.front();
}

glm::vec3 Utils::GetHeightMatchingVector(std::span<glm::vec3> vs, const glm::vec3& point) {
    if (vs.empty())
        return glm::vec3(0.0f);
    // Orders by distance in height alone, ignoring x and z: heights 1, 4 and 9 against a point at
    // 5 return the one at 4. point is read by reference throughout the sort, so it must not be an
    // element of vs.
    std::sort(vs.begin(), vs.end(), [&](const glm::vec3& a, const glm::vec3& b) {
        return std::fabs(a.y - point.y) < std::fabs(b.y - point.y);
    });
    return vs.front();
}

// [SECTION] Device and application.

void Utils::CloseApplication() {
    engine::Application::Quit();
}

std::string Utils::GetDeviceID() {
    return engine::Device::UniqueIdentifier();
}

void Utils::PrintDeviceIDsInfo() {
    engine::Log::Info("[DeviceInfo] deviceUniqueIdentifier: {0}",
                      engine::Device::UniqueIdentifier());
    engine::Log::Info("[DeviceInfo] GetDeviceID: {0}", GetDeviceID());
}

std::string Utils::GetUserIP() {
    const auto addresses = engine::Device::HostAddresses();
    return addresses.empty() ? std::string() : addresses.back();
}
