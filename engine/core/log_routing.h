#pragma once
// Where log lines go besides the console and the captures: a file that
// keeps every line from a level on, and error lines the system writes for
// events of normal running (a disconnect at exit, a summary of values),
// which keep their error level everywhere but reach the console only when
// it shows info lines.

#include <filesystem>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/core/log.h"

namespace engine::LogRouting {

// Opens (emptying) the file every line from `level` on goes to; false when
// it cannot be opened. An empty path closes it.
bool SetFile(const std::filesystem::path& path, LogLevel level);
const std::filesystem::path& File();

void ExpectedError(std::string_view text);
template <class... A>
void ExpectedError(fmt::format_string<A...> f, A&&... a) {
    if (Log::Wants(LogLevel::Error))
        ExpectedError(std::string_view(fmt::format(f, std::forward<A>(a)...)));
}

}  // namespace engine::LogRouting
