/*
 * Filters each log line and hands it to up to three receivers: the console, an optional file and
 * the live captures. Write and ExpectedError both end in WriteLine, differing only in the level
 * the console judges by. The switch, the two thresholds and the capture count are atomics, so
 * Wants decides without a lock. The file and the capture list each have their own mutex, taken
 * only when a line is bound for them.
 */
#include "engine/core/log.h"

#include "engine/core/log_routing.h"
#include "engine/core/plain_text.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

std::atomic<bool> g_enabled{true};
std::atomic<int> g_consoleLevel{static_cast<int>(LogLevel::Info)};
// Off ranks above every line level, so no line passes this threshold until SetFile opens a file.
std::atomic<int> g_fileLevel{static_cast<int>(LogLevel::Off)};

struct LogFile {
    std::mutex mutex;
    std::filesystem::path path;
    std::shared_ptr<spdlog::logger> logger;
};
LogFile& TheFile() {
    static LogFile file;
    return file;
}

// Built on first use, like the list below, so a capture or a line from another file's static
// initialisation finds them ready.
std::mutex& CapturesMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> list;
    return list;
}
// Follows the size of the list and changes under its mutex, but is read without it, so a line
// takes no lock when nothing captures.
std::atomic<int> g_captureCount{0};

spdlog::logger& Console() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto l = std::make_shared<spdlog::logger>("engine", sink);
        l->set_pattern("%H:%M:%S.%e %^%-7l%$ %v");
        // The logger lets every level through, which leaves g_consoleLevel as the one filter.
        l->set_level(spdlog::level::trace);
        return l;
    }();
    return *logger;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Off:
            return spdlog::level::off;
    }
    return spdlog::level::info;
}

}  // namespace

bool Log::Wants(LogLevel level) {
    // Switched off, the log still carries warnings and errors.
    if (level < LogLevel::Warning && !g_enabled.load(std::memory_order_relaxed))
        return false;
    // One live capture makes every level that got past the switch wanted. Without one, the lower
    // threshold decides: with the console at Warning and the file Off, an Info line fails both 1
    // >= 2 and 1 >= 4.
    return g_captureCount.load(std::memory_order_relaxed) > 0 ||
           static_cast<int>(level) >= g_consoleLevel.load(std::memory_order_relaxed) ||
           static_cast<int>(level) >= g_fileLevel.load(std::memory_order_relaxed);
}

// Drops the known markup tags and copies the rest, so "<b>hi</b> <x>" becomes "hi <x>". Names
// match in lower case only.
std::string PlainText(std::string_view text) {
    static constexpr std::string_view kTags[] = {"color", "b", "i", "u", "s", "size", "sub", "sup"};
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('<', at);
        if (open == std::string_view::npos)
            break;
        out.append(text, at, open - at);
        const size_t close = text.find('>', open);
        // With no '>' left the tag stays empty, which counts as unknown, so the '<' is kept as
        // text.
        std::string_view tag = close == std::string_view::npos
                                   ? std::string_view()
                                   : text.substr(open + 1, close - open - 1);
        if (!tag.empty() && tag.front() == '/')
            tag.remove_prefix(1);
        const std::string_view name = tag.substr(0, tag.find('='));
        const bool known =
            !name.empty() && std::find(std::begin(kTags), std::end(kTags), name) != std::end(kTags);
        // A closing tag carries no value; an opening one of color or size does.
        if (known && (name.size() == tag.size() || name == "color" || name == "size")) {
            at = close + 1;
            continue;
        }
        // Only the '<' is consumed, so a real tag after a stray one is still found: "a < <b>c"
        // gives "a < c".
        out += '<';
        at = open + 1;
    }
    if (at < text.size())
        out.append(text, at, text.size() - at);
    return out;
}

namespace {

// `consoleLevel` is the level the console judges the line by.
void WriteLine(LogLevel level, LogLevel consoleLevel, std::string_view text) {
    // Off is a threshold, not a level for lines; as 4 it would pass every comparison, so it is
    // turned away here.
    if (level == LogLevel::Off || !Log::Wants(level))
        return;
    // The text is passed as an argument to "{}", since braces inside it would otherwise be read as
    // a format.
    if (static_cast<int>(consoleLevel) >= g_consoleLevel.load(std::memory_order_relaxed)) {
        // The terminal shows text, never a label's markup.
        if (text.find('<') != std::string_view::npos)
            Console().log(ToSpd(level), "{}", PlainText(text));
        else
            Console().log(ToSpd(level), "{}", text);
    }
    if (static_cast<int>(level) >= g_fileLevel.load(std::memory_order_relaxed)) {
        LogFile& file = TheFile();
        std::lock_guard lock(file.mutex);
        // SetFile may have closed the file between the level check and the lock, so the logger is
        // tested again. The file keeps the markup that the console drops.
        if (file.logger)
            file.logger->log(ToSpd(level), "{}", text);
    }
    if (g_captureCount.load(std::memory_order_relaxed) > 0) {
        // Held through every Append, so no capture can leave the list and be freed while it is
        // receiving a line.
        std::lock_guard lock(CapturesMutex());
        for (LogCapture* c : Captures())
            c->Append(level, text);
    }
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    WriteLine(level, level, text);
}

// With the console at Warning the line stays off it (1 >= 2 fails), while a file at Warning still
// takes it (3 >= 2).
void LogRouting::ExpectedError(std::string_view text) {
    WriteLine(LogLevel::Error, LogLevel::Info, text);
}

bool LogRouting::SetFile(const std::filesystem::path& path, LogLevel level) {
    LogFile& file = TheFile();
    std::lock_guard lock(file.mutex);
    // The old file is closed before the new one opens, so a failed open leaves no file, an empty
    // path and the threshold at Off.
    g_fileLevel = static_cast<int>(LogLevel::Off);
    file.logger.reset();
    file.path.clear();
    if (path.empty())
        return true;
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), true);
        file.logger = std::make_shared<spdlog::logger>("engine-file", sink);
        file.logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %-7l %v");
        file.logger->set_level(spdlog::level::trace);
        // Trace is the lowest level, so each line is flushed as it is written rather than waiting
        // in a buffer.
        file.logger->flush_on(spdlog::level::trace);
    } catch (const spdlog::spdlog_ex&) {
        file.logger.reset();
        return false;
    }
    file.path = path;
    // Raised last, once the logger is ready to take lines.
    g_fileLevel = static_cast<int>(level);
    return true;
}

const std::filesystem::path& LogRouting::File() {
    return TheFile().path;
}

void Log::SetEnabled(bool enabled) {
    g_enabled = enabled;
}
bool Log::Enabled() {
    return g_enabled;
}
void Log::SetConsoleLevel(LogLevel level) {
    g_consoleLevel = static_cast<int>(level);
}
LogLevel Log::ConsoleLevel() {
    return static_cast<LogLevel>(g_consoleLevel.load());
}

struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

LogCapture::LogCapture() : impl_(new Impl) {
    std::lock_guard lock(CapturesMutex());
    // From here other threads may call Append, so impl_ has to exist already.
    Captures().push_back(this);
    ++g_captureCount;
}

LogCapture::~LogCapture() {
    {
        // Taking the list's mutex waits for any line being delivered; once off the list no new one
        // arrives, and impl_ can be deleted after the block.
        std::lock_guard lock(CapturesMutex());
        auto& list = Captures();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        --g_captureCount;
    }
    delete impl_;
}

void LogCapture::Append(LogLevel level, std::string_view text) {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.push_back({level, std::string(text)});
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

// Searches the text as logged, markup included, one line at a time. An empty fragment matches any
// line, but gives false when nothing was captured.
bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->lines.begin(), impl_->lines.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string::npos;
    });
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->lines.begin(), impl_->lines.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

// Counts this exact level, not the ones above it.
size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(impl_->mutex);
    return std::count_if(impl_->lines.begin(), impl_->lines.end(),
                         [&](const LogLine& l) { return l.level == level; });
}

void LogCapture::Clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}

}  // namespace engine
