/*
 * Sends events through the analytics service, then reads back the file it wrote and compares it
 * with what was sent. The file holds one JSON object per line, each with the user, event name,
 * time and an ordered list of typed values. The platform fixture supplies the options that name
 * the file and the log that is searched for the debug line.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/engine/platform/platform_fixture.h"

namespace {

using engine::platform::AnalyticsEnum;
using engine::platform::AnalyticsParameters;
using engine::platform::AnalyticsResult;
using engine::platform::Services;

// A line that is not valid JSON makes the parser throw, which fails the test; a file that cannot
// be opened yields an empty list.
std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(nlohmann::json::parse(line));
    return out;
}

class FileAnalyticsTest : public test::LinuxPlatformTest {};

TEST_F(FileAnalyticsTest, EventsAreAppendedInOrderWithTheirValuesKinds) {
    auto& analytics = Services::AnalyticsService();
    analytics.SetUserId("0");
    // The later id replaces the first, and events carry the one current when they are sent.
    analytics.SetUserId("100001");
    const AnalyticsParameters values = {
        {"uLvl", int16_t{-3}},
        {"id", int32_t{70000}},
        {"set", uint16_t{65535}},
        {"ability", uint32_t{4000000000u}},
        {"sn", std::string("ak \"47\"")},
        {"ct", AnalyticsEnum{"Chest.ChestType", "TUTORIAL", 10}},
    };
    EXPECT_EQ(analytics.CustomEvent("buyWeapon", values), AnalyticsResult::Ok);
    EXPECT_EQ(analytics.CustomEvent("FE", {{"st", std::string("Complete")}}), AnalyticsResult::Ok);
    // An event without a name is refused and leaves no trace in the file, which is why two lines
    // are expected after three calls.
    EXPECT_EQ(analytics.CustomEvent("", {}), AnalyticsResult::InvalidData);

    const auto lines = Lines(options.analyticsFile);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["user"], "100001");
    EXPECT_EQ(lines[0]["event"], "buyWeapon");
    EXPECT_EQ(lines[0]["time"], "2026-01-01T00:00:00.000Z");
    // Matched to `values` by index, so the order of the parameters is checked along with each type
    // name.
    const std::vector<std::pair<std::string, nlohmann::json>> expected = {
        {"int16", -3},           {"int32", 70000},      {"uint16", 65535},
        {"uint32", 4000000000u}, {"text", "ak \"47\""}, {"enum", 10},
    };
    ASSERT_EQ(lines[0]["values"].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[0]["values"][i]["key"], values[i].first);
        EXPECT_EQ(lines[0]["values"][i]["type"], expected[i].first);
        EXPECT_EQ(lines[0]["values"][i]["value"], expected[i].second);
    }
    EXPECT_EQ(lines[0]["values"][5]["enum"], "Chest.ChestType");
    EXPECT_EQ(lines[0]["values"][5]["name"], "TUTORIAL");
    EXPECT_EQ(lines[1]["event"], "FE");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Debug, "[Analytics] buyWeapon uLvl=-3 id=70000"));
    // Masked to the permission bits and compared exactly: the owner may read and write, and nobody
    // else has access.
    EXPECT_EQ(
        std::filesystem::status(options.analyticsFile).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
