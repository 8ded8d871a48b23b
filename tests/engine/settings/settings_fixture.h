#pragma once
// A settings folder of its own per test, a "restart" that drops the process
// state the way a new process starts, and a second real process.

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "engine/core/statics.h"
#include "engine/settings/settings.h"
#include "tests/engine/device/temp_folder.h"
#include "tests/support/engine_fixture.h"

extern char** environ;

namespace test {

class SettingsTest : public EngineTest {
protected:
    SettingsTest() { engine::Settings::SetFolder(folder()); }

    std::filesystem::path folder() const { return temp / "settings"; }

    // Forgets all class-level state, unsaved changes included, as a killed
    // process would; the next call reads the files again.
    void Restart() {
        engine::Statics::ResetAll();
        engine::Settings::SetFolder(folder());
    }

    // Runs the helper program against this test's folder; returns its wait status.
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
};

}  // namespace test
