// The main job against the standalone backend, which dies (killed, as a
// crashed server) while the quick battle is being found or loaded: the
// player is shown the error and gets the menu, and the run ends within its
// bound, non-zero, saying the battle did not complete and why.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "tests/apps/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

// The standalone backend in a process of its own, on a free port.
class StandaloneBackend {
public:
    explicit StandaloneBackend(const std::filesystem::path& folder)
        : keyFile_(folder / "key.hex"), log_(folder / "backend.log") {
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string line = std::string("exec ") + BACKEND_PROGRAM +
                                     " --write-pinned-key " + keyFile_.string() + " --store " +
                                     (folder / "state.sqlite").string() + " > " + log_.string() +
                                     " 2>&1";
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Up once it has written its keys and named its address.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (url_.empty() && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(log_);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("web API: ", 0) == 0 && std::filesystem::exists(keyFile_))
                    url_ = line.substr(9);
            if (url_.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~StandaloneBackend() { Kill(); }

    const std::string& Url() const { return url_; }
    const std::filesystem::path& KeyFile() const { return keyFile_; }
    void Kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::filesystem::path keyFile_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    std::string url_;
};

struct LostCase {
    const char* name;
    const char* trigger;  // the backend dies once the client's output holds this
    friend void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }
};

class ClientBackendLostTest : public ::testing::TestWithParam<LostCase> {
protected:
    test::TempFolder folder;
};

TEST_P(ClientBackendLostTest, ThePlayerGetsTheErrorAndTheMenuAndTheRunEndsNonZero) {
    StandaloneBackend backend(folder.path());
    ASSERT_FALSE(backend.Url().empty()) << "the backend did not start";
    bool died = false;
    const auto begin = std::chrono::steady_clock::now();
    const auto run = test::RunProgramWatched(
        std::string(CLIENT_PROGRAM) + " --settings " + (folder / "client").string() +
            " --backend '" + backend.Url() + "' --pinned-key " + backend.KeyFile().string(),
        GetParam().trigger, [&](pid_t) { backend.Kill(); }, 280, &died);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_TRUE(died) << "never reached \"" << GetParam().trigger << "\"\n" << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    const size_t at = run.output.find(GetParam().trigger);
    // The error shown, then the menu, then the road's account of the battle.
    const size_t error = run.output.find("road: the battle's error \"", at);
    EXPECT_NE(error, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("scene: Menu", at), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("road: battle 1 did not complete: "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("client: 1 battle(s) did not complete"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("road: 1 battle(s) played\n"), std::string::npos) << run.output;
    // Well inside the road's own bounds: the error came, nothing waited them out.
    EXPECT_LT(seconds, 200.0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Deaths, ClientBackendLostTest,
                         ::testing::Values(LostCase{"DuringMatchmaking",
                                                    "road: quick battle from the home window"},
                                           LostCase{"WhileTheBattleLoads", "scene: LoadingBattle"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
