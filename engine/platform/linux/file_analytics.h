#pragma once
// The analytics of the Linux provider (linux_provider.h): one JSON line per
// event, appended in order to an owner-only file:
//
//   {"time": "2026-01-01T00:00:00.000Z", "user": "100001", "event": "buyWeapon",
//    "values": [{"key": "uLvl", "type": "int16", "value": 3}, ...]}
//
// An enumeration value is {"key", "type": "enum", "enum": type, "name",
// "value": number}. Internal to engine_platform.

#include <filesystem>
#include <string>

#include "engine/platform/analytics.h"

namespace engine::platform::detail {

class FileAnalytics final : public Analytics {
public:
    explicit FileAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

    void SetUserId(std::string_view userId) override { userId_ = std::string(userId); }
    AnalyticsResult CustomEvent(std::string_view name,
                                const AnalyticsParameters& parameters) override;

    // The JSON line of one event, without its line end.
    static std::string Line(std::string_view time, std::string_view user, std::string_view name,
                            const AnalyticsParameters& parameters);

private:
    std::filesystem::path file_;
    std::string userId_;
};

}  // namespace engine::platform::detail
