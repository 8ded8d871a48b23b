#pragma once
// SettingsFolder: a settings folder of the test's own, a "restart" that drops
// the process state the way a new process starts, and a second real process
// working on the same folder. Declare it after the test's FreshEngine.

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/settings/settings.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace test {

class SettingsFolder {
public:
    explicit SettingsFolder(FreshEngine& fresh) : fresh_(fresh) {
        engine::Settings::SetFolder(folder());
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    std::filesystem::path folder() const { return temp / "settings"; }

    // Forgets all class-level state, unsaved changes included, as a killed
    // process would; the next call reads the files again.
    void Restart() {
        fresh_.Restart();
        engine::Settings::SetFolder(folder());
    }

    // Runs the helper program against this folder; returns its wait status.
    int RunChild(std::vector<std::string> commands) {
        std::vector<std::string> args = {SETTINGS_CHILD, folder().string()};
        args.insert(args.end(), commands.begin(), commands.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, SETTINGS_CHILD, nullptr, nullptr, argv.data(), environ) != 0) {
            return -1;
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return -1;
        return status;
    }

    TempFolder temp;

private:
    FreshEngine& fresh_;
};

}  // namespace test
