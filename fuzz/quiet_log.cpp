// Linked into every fuzz target: the console shows errors only, before the
// first input. A reader that warns once per bad input would otherwise write
// hundreds of megabytes in a few minutes of fuzzing.

#include "engine/core/log.h"

namespace {

const bool kQuiet = [] {
    if (engine::Log::ConsoleLevel() < engine::LogLevel::Error)
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    return true;
}();

}  // namespace
