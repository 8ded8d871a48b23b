/*
 * Drives the static quality settings through their setters and reads the state back. The level is
 * an index into the list of names, so it is clamped to that list and has to follow when the list
 * is replaced. The change event and the vertical sync count are checked at and beyond their
 * limits.
 */
#include "engine/render/quality_settings.h"

#include <gtest/gtest.h>

#include "tests/support/fresh_engine.h"

namespace {

using engine::QualitySettings;

class QualityTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(QualityTest, TheLevelsAreANamedOrderedList) {
    EXPECT_EQ(
        QualitySettings::names(),
        (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    EXPECT_EQ(QualitySettings::names()[4], "Beautiful");
}

TEST_F(QualityTest, SettingClampsAndRaisesTheEventOnlyOnAChange) {
    std::vector<std::pair<int32_t, int32_t>> changes;
    QualitySettings::activeQualityLevelChanged +=
        [&](int32_t from, int32_t to) { changes.emplace_back(from, to); };
    QualitySettings::SetQualityLevel(0, true);
    // The flag records the argument of the last change: true here, false after the call that
    // passes false.
    EXPECT_TRUE(QualitySettings::lastChangeAppliedExpensive());
    QualitySettings::SetQualityLevel(0);
    QualitySettings::SetQualityLevel(99, false);
    EXPECT_FALSE(QualitySettings::lastChangeAppliedExpensive());
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
    QualitySettings::SetQualityLevel(-3);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // Four calls give three events. The level starts at 3, the second request for 0 changes
    // nothing, 99 is clamped to 5 and -3 to 0; the event carries the clamped level, not the
    // requested one.
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {0, 5}, {5, 0}}));
}

TEST_F(QualityTest, RaisingAndLoweringStopAtTheEnds) {
    QualitySettings::SetNames({"Low", "High"});
    QualitySettings::SetQualityLevel(0);
    QualitySettings::DecreaseLevel();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    QualitySettings::IncreaseLevel(true);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_TRUE(QualitySettings::lastChangeAppliedExpensive());
    QualitySettings::IncreaseLevel();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    // The level was 1, which a list of one name no longer has, so it drops to 0.
    QualitySettings::SetNames({"Only"});
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // An empty list would leave no valid level, so the names do not become empty.
    QualitySettings::SetNames({});
    EXPECT_EQ(QualitySettings::names().size(), 1u);
}

TEST_F(QualityTest, VerticalSyncCountIsKeptInRange) {
    EXPECT_EQ(QualitySettings::vSyncCount(), 0);
    QualitySettings::SetVSyncCount(1);
    EXPECT_EQ(QualitySettings::vSyncCount(), 1);
    // Counts are held within 0 to 4: 9 becomes 4 and -1 becomes 0.
    QualitySettings::SetVSyncCount(9);
    EXPECT_EQ(QualitySettings::vSyncCount(), 4);
    QualitySettings::SetVSyncCount(-1);
    EXPECT_EQ(QualitySettings::vSyncCount(), 0);
}

}  // namespace
