// The program's battle leaves its statistics in the store, and the profile
// the client shows after it holds the same statistics and grenades.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_route.h"
#include "tests/apps/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the client program twice by command line on one settings folder, so the second run
// continues the account the first one made. What a run prints is picked out with regular
// expressions, and what it saved is read from the store file after the run has ended. Both sides
// become a Statistics value, so one equality check covers the five totals and the grenade text
// together, and a mismatch prints both in words.
struct Statistics {
    int64_t kills = 0, deaths = 0, wins = 0, losses = 0, minutes = 0;
    std::string grenades;  // " id:count" for each grenade owned, by id
    bool operator==(const Statistics&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Statistics& s) {
        return os << "kills " << s.kills << ", deaths " << s.deaths << ", wins " << s.wins
                  << ", losses " << s.losses << ", minutes " << s.minutes << ", grenades"
                  << s.grenades;
    }
};

class ClientBattleSaveTest : public ::testing::Test {
protected:
    std::string Client(const std::string& options) const {
        return std::string(CLIENT_PROGRAM) + " --settings " + settings.path().string() +
               " --speed 10 " + options;
    }
    // The store is keyed by user id, and the run's output is where the test learns it. Output
    // without a profile line gives no value, which the caller must check before using it.
    std::optional<uint32_t> User(const std::string& output) const {
        std::smatch m;
        if (!std::regex_search(output, m, std::regex(R"(profile: user (\d+), level)")))
            return std::nullopt;
        return static_cast<uint32_t>(std::stoul(m[1]));
    }
    Statistics Stored(uint32_t user) const {
        backend::Store store;
        std::string error;
        EXPECT_TRUE(store.Open(settings.path() / "local_backend" / "state.sqlite", &error))
            << error;
        Statistics s;
        const auto body = store.Statistics(user);
        // A user with no saved statistics reads as an empty object, so the defaults below make all
        // five totals zero instead of throwing on a missing key.
        const backend::Json record = body ? backend::Json::parse(*body) : backend::Json::object();
        const backend::Json totals = record.value("ud", backend::Json::object());
        s.kills = totals.value("k", int64_t{0});
        s.deaths = totals.value("d", int64_t{0});
        s.wins = totals.value("w", int64_t{0});
        s.losses = totals.value("l", int64_t{0});
        s.minutes = totals.value("pt", int64_t{0});
        std::vector<std::pair<int32_t, int32_t>> grenades;
        for (const backend::OwnedItem& item : store.OwnedItems(user))
            if (item.kind == "gr" && item.count > 0)
                grenades.emplace_back(item.itemId, item.count);
        // The pairs sort by number, id 9 before id 10, so the text does not depend on the store's
        // order. Owning 2 of id 9 and 1 of id 10 gives " 9:2 10:1".
        std::sort(grenades.begin(), grenades.end());
        for (const auto& [id, count] : grenades)
            s.grenades += " " + std::to_string(id) + ":" + std::to_string(count);
        return s;
    }
    // The last statistics line the run printed.
    static std::optional<Statistics> Shown(const std::string& output) {
        // The last group keeps the space before each pair and may be empty, so it has the same
        // form as the text Stored builds, also when no grenades are owned.
        const std::regex line(
            R"(statistics: kills (\d+), deaths (\d+), wins (\d+), losses (\d+), minutes (\d+), grenades((?: \d+:\d+)*))");
        std::optional<Statistics> last;
        // Each match replaces the one before, so a line printed before the battle cannot stand in
        // for the one after it.
        for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
             it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            last = Statistics{std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3]),
                              std::stoll(m[4]), std::stoll(m[5]), m[6]};
        }
        return last;
    }

    test::TempFolder settings;
};

TEST_F(ClientBattleSaveTest, TheStatisticsTheProfileShowsAfterABattleAreTheStoresNewOnes) {
    const auto first = test::RunProgram(Client("--battles 0"), 90);
    ASSERT_EQ(first.status, 0) << first.output;
    const auto user = User(first.output);
    ASSERT_TRUE(user) << first.output;
    const Statistics before = Stored(*user);

    const auto run = test::RunProgram(Client(""), 150);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("road: 1 battle(s) played"), std::string::npos) << run.output;
    const Statistics after = Stored(*user);
    // A battle played counts in the played time; its kills and deaths add
    // up, and it is won, lost or drawn once at most.
    EXPECT_GE(after.minutes, before.minutes + 1);
    EXPECT_GE(after.kills, before.kills);
    EXPECT_GE(after.deaths, before.deaths);
    // The sum is compared because the outcome is not known beforehand: from 0 wins and 0 losses, a
    // win or a loss gives 1 and a draw leaves 0.
    EXPECT_LE(after.wins + after.losses, before.wins + before.losses + 1);
    const auto shown = Shown(run.output);
    ASSERT_TRUE(shown) << run.output;
    EXPECT_EQ(*shown, after) << run.output;
}

}  // namespace
