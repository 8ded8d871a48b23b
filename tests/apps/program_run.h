#pragma once
// Runs one of the programs the way a user does.

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace test {

struct ProgramRun {
    int status = -1;     // the exit status; -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

// Runs `command` through the shell, ended after `limitSeconds`.
inline ProgramRun RunProgram(const std::string& command, int limitSeconds = 30) {
    ProgramRun run;
    const std::string line = "timeout " + std::to_string(limitSeconds) + " " + command + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int raw = ::pclose(pipe);
    if (raw != -1 && WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    return run;
}

}  // namespace test
