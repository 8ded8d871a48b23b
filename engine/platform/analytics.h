#pragma once
// The analytics service: one user id, and custom events made of a name and
// an ordered table of named values. The value keeps its exact kind, so a
// 16-bit level and a 32-bit id stay told apart. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine::platform {

// A member of an enumeration: its type's name, its own name and number.
struct AnalyticsEnum {
    std::string type;
    std::string name;
    int32_t value = 0;
    bool operator==(const AnalyticsEnum&) const = default;
};

using AnalyticsValue =
    std::variant<int16_t, int32_t, uint16_t, uint32_t, std::string, AnalyticsEnum>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

enum class AnalyticsResult : int32_t {
    Ok = 0,
    NotInitialized = 1,
    InvalidData = 2,
    WriteFailed = 3,
};
std::string_view AnalyticsResultName(AnalyticsResult result);
// "int16", "int32", "uint16", "uint32", "text" or "enum".
std::string_view AnalyticsValueKind(const AnalyticsValue& value);

class Analytics {
public:
    virtual ~Analytics() = default;

    virtual void SetUserId(std::string_view userId) = 0;
    virtual AnalyticsResult CustomEvent(std::string_view name,
                                        const AnalyticsParameters& parameters) = 0;
};

}  // namespace engine::platform
