#pragma once
// Runs one of the programs the way a user does.

#include <signal.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

// Runs `command` through the shell and calls `onTrigger` once (with the
// program's process id) when its output holds `trigger`; ended with SIGKILL
// after `limitSeconds`. `triggered` tells whether the trigger came.
inline ProgramRun RunProgramWatched(const std::string& command, const std::string& trigger,
                                    const std::function<void(pid_t)>& onTrigger, int limitSeconds,
                                    bool* triggered = nullptr) {
    ProgramRun run;
    if (triggered)
        *triggered = false;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    const pid_t pid = ::fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        // exec: the shell's own process is the program, so a signal reaches it.
        const std::string line = "exec " + command;
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    bool fired = false;
    bool killed = false;
    char buffer[512];
    for (;;) {
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(out[0], &set);
        timeval wait{0, 200'000};
        if (::select(out[0] + 1, &set, nullptr, nullptr, &wait) <= 0)
            continue;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(n));
        if (!fired && run.output.find(trigger) != std::string::npos) {
            fired = true;
            onTrigger(pid);
        }
    }
    ::close(out[0]);
    int raw = 0;
    if (::waitpid(pid, &raw, 0) == pid && WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        run.output += "\n(ended by signal " + std::to_string(WTERMSIG(raw)) + ")";
    if (killed)
        run.output += "\n(killed after " + std::to_string(limitSeconds) + " s)";
    if (triggered)
        *triggered = fired;
    return run;
}

// As a user stopping the program with `signal` once its output holds `trigger`.
inline ProgramRun RunProgramStoppedAt(const std::string& command, const std::string& trigger,
                                      int signal, int limitSeconds, bool* signalled = nullptr) {
    return RunProgramWatched(
        command, trigger, [signal](pid_t pid) { ::kill(pid, signal); }, limitSeconds, signalled);
}

}  // namespace test
