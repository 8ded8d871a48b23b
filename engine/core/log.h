#pragma once
// Engine log: levelled lines through one process-wide logger, a global on/off
// switch, and a capture that tests use to read what was logged.
//
// Lines are plain text; the system's bracketed tags ("[Auth] ...") and colour
// markup are part of the text and pass through unchanged. Callers mask
// secrets before logging: the log never sees a session key.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace engine {

enum class LogLevel : uint8_t { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Write(LogLevel level, std::string_view text);

    static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    template <class... A>
    static void Debug(fmt::format_string<A...> f, A&&... a) {
        if (Wants(LogLevel::Debug))
            Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... a) {
        if (Wants(LogLevel::Info))
            Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... a) {
        if (Wants(LogLevel::Warning))
            Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... a) {
        if (Wants(LogLevel::Error))
            Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }

    // The global switch: when off, info and debug lines are dropped only.
    static void SetEnabled(bool enabled);
    static bool Enabled();

    // Lowest level written to the console; captures see every level.
    static void SetConsoleLevel(LogLevel level);
    static LogLevel ConsoleLevel();

    // True when a line of this level would reach the console or a capture.
    static bool Wants(LogLevel level);
};

// Records every line logged while it lives (from any thread). Several may be
// alive at once; each sees every line.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    size_t Count(LogLevel level) const;
    void Clear();

    // Called by the logger.
    void Append(LogLevel level, std::string_view text);

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace engine
