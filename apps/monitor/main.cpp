/*
 * Parses the command line, then runs the monitor or returns the parser's exit code.
 */
#include <cstdio>

#include "apps/monitor/monitor_app.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = monitor::ParseOptions(argc, argv, exitCode);
    if (!options)
        return exitCode;
    return monitor::RunMonitor(*options, stdout);
}
