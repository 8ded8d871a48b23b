// A second process for the restart tests: runs the commands it is given
// against the settings folder, then exits normally or is killed.
//
//   settings_child <folder> (int K V | float K V | string K V | secret K V | save | kill)...

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/settings/protected_settings.h"
#include "engine/settings/settings.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    engine::Settings::SetFolder(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string cmd = argv[i];
        const bool withValue = cmd == "int" || cmd == "float" || cmd == "string" || cmd == "secret";
        if (withValue && i + 2 >= argc)
            return 2;
        if (cmd == "int") {
            engine::Settings::SetInt(argv[i + 1], std::atoi(argv[i + 2]));
        } else if (cmd == "float") {
            engine::Settings::SetFloat(argv[i + 1], std::strtof(argv[i + 2], nullptr));
        } else if (cmd == "string") {
            engine::Settings::SetString(argv[i + 1], argv[i + 2]);
        } else if (cmd == "secret") {
            engine::ProtectedSettings::SetString(argv[i + 1], argv[i + 2]);
        } else if (cmd == "save") {
            if (!engine::Settings::Save() || !engine::ProtectedSettings::Save())
                return 3;
        } else if (cmd == "kill") {
            ::raise(SIGKILL);
        } else {
            std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
            return 2;
        }
        if (withValue)
            i += 2;
    }
    return 0;  // a normal exit: the application quits
}
