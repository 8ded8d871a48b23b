// The standalone backend program with broken seed data: it ends at once,
// non-zero, saying which file and which key.

#include <gtest/gtest.h>

#include "tests/apps/program_run.h"
#include "tests/support/seed_data_copy.h"

namespace {

// Each content is well-formed JSON of the wrong shape, so the program must fail on the type of a
// value and not on parsing.
struct SeedCase {
    const char* name;
    const char* file;
    const char* content;
    const char* message;
    // googletest finds this by argument-dependent lookup; without it a failing case would be shown
    // as raw bytes instead of its name.
    friend void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }
};

class BackendProgramSeedTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(BackendProgramSeedTest, EndsWithTheFileAndTheKey) {
    const SeedCase& c = GetParam();
    test::SeedDataCopy seed;
    seed.Write(c.file, c.content);
    const auto run =
        test::RunProgram(std::string(BACKEND_PROGRAM) + " --data " + seed.data().string());
    EXPECT_EQ(run.status, 1) << run.output;
    // File and message must stand together as one text. For regions.json that is the file's full
    // path in the seed copy, then ": " and "default" in quotes with "is a list, not a text".
    EXPECT_NE(run.output.find((seed.backend() / c.file).string() + ": " + c.message),
              std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BackendProgramSeedTest,
    ::testing::Values(SeedCase{"VersionNotAText", "web_api.json", R"({"version": 1})",
                               "\"version\" is a whole number, not a text"},
                      SeedCase{"DefaultRegionNotAText", "regions.json", R"({"default": ["EU"]})",
                               "\"default\" is a list, not a text"},
                      SeedCase{"AccountsNotAList", "accounts.json", R"({"user_id": 1})",
                               "is an object, not a list"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
