/*
 * Cuts a bracketed, comma-separated text into at most three parts and turns each into a float,
 * with zero for what cannot be read.
 */
#include "game/foundation/string_to_vector3.h"

#include <charconv>

namespace {

// std::from_chars accepts neither leading blanks nor a plus sign, so both go first. The whole part
// must be consumed: " 2 " gives 2, "2x" gives 0.
float ReadFloat(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return 0.0f;
    return value;
}

}  // namespace

glm::vec3 StringToVector3::GetVector3(std::string_view rString) {
    glm::vec3 out(0.0f);
    // On an empty text the substr(1, ...) below would throw.
    if (rString.size() < 2)
        return out;
    std::string_view rest = rString.substr(1, rString.size() - 2);
    for (int axis = 0; axis < 3; ++axis) {
        const size_t comma = rest.find(',');
        out[axis] = ReadFloat(rest.substr(0, comma));
        // Axes without a part keep their 0: "(4,5)" gives 4, 5, 0.
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}
