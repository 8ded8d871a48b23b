/*
 * Turns each analytics event into one JSON line and appends it to the provider's file. CustomEvent
 * checks the name, makes sure the folder and file exist with private access, then opens the file,
 * writes and closes it again for each event. Line builds the text purely from its arguments, with
 * no clock or file involved. The user id is whatever SetUserId stored last, so it has to be set
 * before the events that should carry it.
 */
#include "engine/platform/linux/file_analytics.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/private_files.h"

namespace engine::platform::detail {
namespace {

constexpr std::string_view kTag = "[Analytics]";

// ISO 8601 UTC with milliseconds, from the engine's wall clock.
std::string UtcStamp() {
    const int64_t ticks = Time::utcNowTicks() - kUnixEpochTicks;
    // A tick is 100 ns, so 10000 ticks make a millisecond. For example, 12345678 ticks after the
    // epoch give 1234 ms, which is printed as second 01 and fraction .234.
    const int64_t ms = ticks / 10000;
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                       static_cast<int>(ms % 1000));
}

// The ordered JSON type keeps members in the order they are added, so the lines read key, type,
// value.
nlohmann::ordered_json ValueOf(const std::string& key, const AnalyticsValue& value) {
    nlohmann::ordered_json v;
    v["key"] = key;
    v["type"] = AnalyticsValueKind(value);
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, AnalyticsEnum>) {
                v["enum"] = x.type;
                v["name"] = x.name;
                v["value"] = x.value;
            } else {
                v["value"] = x;
            }
        },
        value);
    return v;
}

// Readable form for the debug log: an event buyWeapon with uLvl 3 becomes "[Analytics] buyWeapon
// uLvl=3". Strings are quoted so that spaces inside them do not blur the pairs.
std::string Summary(std::string_view name, const AnalyticsParameters& parameters) {
    std::string text = fmt::format("{} {}", kTag, name);
    for (const auto& parameter : parameters) {
        const std::string& key = parameter.first;  // a lambda cannot take a binding
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, AnalyticsEnum>)
                    text += fmt::format(" {}={}({})", key, x.name, x.value);
                else if constexpr (std::is_same_v<T, std::string>)
                    text += fmt::format(" {}=\"{}\"", key, x);
                else
                    text += fmt::format(" {}={}", key, x);
            },
            parameter.second);
    }
    return text;
}

}  // namespace

std::string FileAnalytics::Line(std::string_view time, std::string_view user, std::string_view name,
                                const AnalyticsParameters& parameters) {
    nlohmann::ordered_json line;
    line["time"] = time;
    line["user"] = user;
    line["event"] = name;
    // `values` refers to a member inside `line`. Adding another member to `line` after this could
    // move its storage and leave the reference dangling, so the array comes last.
    auto& values = line["values"] = nlohmann::ordered_json::array();
    for (const auto& [key, value] : parameters)
        values.push_back(ValueOf(key, value));
    // Indent -1 keeps the object on one line, and line breaks inside strings are escaped, so one
    // event is one line. The replace handler substitutes invalid UTF-8 instead of throwing.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

AnalyticsResult FileAnalytics::CustomEvent(std::string_view name,
                                           const AnalyticsParameters& parameters) {
    if (name.empty())
        return AnalyticsResult::InvalidData;
    if (Log::Wants(LogLevel::Debug))
        Log::Debug(Summary(name, parameters));
    // An empty return from these helpers means success. The folder comes first because the file is
    // created in it.
    if (!files::EnsurePrivateFolder(file_.parent_path()).empty() ||
        !files::EnsurePrivateFile(file_).empty())
        return AnalyticsResult::WriteFailed;
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << Line(UtcStamp(), userId_, name, parameters) << '\n';
    // Pushes the buffered text out so that a failed write is visible in the stream state tested
    // next; a failed open ends up there too.
    out.flush();
    return out ? AnalyticsResult::Ok : AnalyticsResult::WriteFailed;
}

}  // namespace engine::platform::detail
