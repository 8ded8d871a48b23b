/*
 * Checks how spans of seconds become localization labels, meaning a term name with named
 * parameters, and how those labels become display text. The general form rounds to one unit, while
 * the others split the span into parts. Most tests compare labels, so they don't depend on
 * wording; the later ones look the terms up in the English table. The fixture supplies a fresh
 * engine and a log capture to every test.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/localization/localization.h"
#include "game/foundation/time_utils.h"
#include "tests/support/fresh_engine.h"

namespace {

using Label = TimeUtils::LabelLocalization;
using Data = TimeUtils::TimeTranslationData;

// Puts the table's "Timers/" prefix in front, so that the rows below can show the short term
// names.
std::string T(const char* name) {
    return std::string("Timers/") + name;
}

class TimeUtilsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(TimeUtilsTest, GeneralDurationByUnitRoundedHalfToEven) {
    // The unit is picked from the unrounded span and the quotient is rounded afterwards. 90 s is
    // 1.5 min and gives 2, 150 s is 2.5 min and also gives 2, and 3599 s gives 60 minutes rather
    // than 1 hour. Negative spans stay in seconds.
    const std::pair<int64_t, Data> cases[] = {
        {59, {59, T("txtDurationInSec")}},    {60, {1, T("txtDurationInMin")}},
        {90, {2, T("txtDurationInMin")}},     {150, {2, T("txtDurationInMin")}},
        {3599, {60, T("txtDurationInMin")}},  {3600, {1, T("txtDurationInHours")}},
        {5400, {2, T("txtDurationInHours")}}, {86399, {24, T("txtDurationInHours")}},
        {86400, {1, T("txtDurationInDays")}}, {216000, {2, T("txtDurationInDays")}},
        {-5, {-5, T("txtDurationInSec")}},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(TimeUtils::GetTimeTranslationData(seconds), expected) << seconds;
    EXPECT_EQ(TimeUtils::TimeLocalization(90), (Label{T("txtDurationInMin"), {{"VALUE", "2"}}}));
}

TEST_F(TimeUtilsTest, TimeAgoBoundaries) {
    // Parts are cut here, not rounded: 150 s is 2 minutes, and 86399 s is 23 hours 59 minutes.
    // Anything below 30 s, negative spans included, counts as right now, and exactly 30 days
    // (2592000 s) is the last span that still gets numbers.
    const std::pair<int64_t, Label> cases[] = {
        {29, {T("txtDurationRightNow"), {}}},
        {-100, {T("txtDurationRightNow"), {}}},
        {30, {T("txtDurationInSecAgo"), {{"S", "30"}}}},
        {59, {T("txtDurationInSecAgo"), {{"S", "59"}}}},
        {60, {T("txtDurationInMoreMinAgo"), {{"M", "1"}}}},
        {150, {T("txtDurationInMoreMinAgo"), {{"M", "2"}}}},
        {3600, {T("txtDurationInMoreHoursAgo"), {{"H", "1"}, {"M", "0"}}}},
        {86399, {T("txtDurationInMoreHoursAgo"), {{"H", "23"}, {"M", "59"}}}},
        {86400, {T("txtDurationInMoreDayAgo"), {{"D", "1"}, {"H", "0"}}}},
        {2592000, {T("txtDurationInMoreDayAgo"), {{"D", "30"}, {"H", "0"}}}},
        {2592001, {T("txtDurationALongTimeAgo"), {}}},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(TimeUtils::TimeAgoLocalization(seconds), expected) << seconds;
    // A span's fraction of a second is rounded half to even.
    using std::chrono::milliseconds;
    EXPECT_EQ(TimeUtils::TimeAgoLocalization(milliseconds(30500)),
              (Label{T("txtDurationInSecAgo"), {{"S", "30"}}}));
    EXPECT_EQ(TimeUtils::TimeAgoLocalization(milliseconds(31500)),
              (Label{T("txtDurationInSecAgo"), {{"S", "32"}}}));
    // 29.999 s would round to 30, yet it is still right now, so the 30-second limit is tested on
    // the span before rounding.
    EXPECT_EQ(TimeUtils::TimeAgoLocalization(milliseconds(29999)),
              (Label{T("txtDurationRightNow"), {}}));
}

TEST_F(TimeUtilsTest, ChestTimerHasTwoDigitParts) {
    // Hours are the part left over after whole days, so 25 hours shows "01". The sign comes in
    // front of the two digits, as in "-05".
    const std::pair<int64_t, Label> cases[] = {
        {5, {T("txtChestTimeLessMinute"), {{"S", "05"}}}},
        {59, {T("txtChestTimeLessMinute"), {{"S", "59"}}}},
        {60, {T("txtChestTimeLessHour"), {{"M", "01"}, {"S", "00"}}}},
        {3725, {T("txtChestTimeBiggerThanHour"), {{"H", "01"}, {"M", "02"}, {"S", "05"}}}},
        {25 * 3600, {T("txtChestTimeBiggerThanHour"), {{"H", "01"}, {"M", "00"}, {"S", "00"}}}},
        {-5, {T("txtChestTimeLessMinute"), {{"S", "-05"}}}},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(TimeUtils::ChestTimeLocalization(seconds), expected) << seconds;
    EXPECT_EQ(TimeUtils::StockTimeLocalization(std::chrono::seconds(3725)),
              (Label{T("txtDurationInMoreHoursStock"), {{"H", "01"}, {"M", "02"}, {"S", "05"}}}));
    // 90061 s is one day, one hour, one minute and one second. The day has no parameter of its own
    // and drops out.
    EXPECT_EQ(TimeUtils::TimeLocalizationLongFormat(90061),
              (Label{T("txtDurationLongFormat"), {{"H", "01"}, {"M", "01"}, {"S", "01"}}}));
}

TEST_F(TimeUtilsTest, TextsComeFromTheShippedEnglishTable) {
    EXPECT_EQ(TimeUtils::GetTimeTranslationStr(90), "2 min");
    EXPECT_EQ(TimeUtils::GetTimeTranslationStr(86399), "24 h");
    // Unlike the labels above, these texts count all hours, so 50 hours stays "50:00:00", and the
    // leading hour isn't padded.
    const std::pair<int64_t, const char*> stock[] = {
        {59, "59 s"}, {61, "01:01"}, {3725, "1:02:05"}, {50 * 3600, "50:00:00"}};
    for (const auto& [seconds, text] : stock)
        EXPECT_EQ(TimeUtils::GetStockTimeTranslationStr(seconds), text) << seconds;
    // Every label term has an English text.
    for (int64_t seconds : {0, 45, 600, 7200, 172800, 4000000}) {
        for (const Label& label :
             {TimeUtils::TimeLocalization(seconds), TimeUtils::TimeAgoLocalization(seconds),
              TimeUtils::ChestTimeLocalization(seconds),
              TimeUtils::TimeLocalizationLongFormat(seconds),
              TimeUtils::StockTimeLocalization(std::chrono::seconds(seconds))}) {
            EXPECT_TRUE(engine::Localization::HasTranslation(label.term)) << label.term;
            // A "{[" left in the text would mean a placeholder that the label's parameters didn't
            // fill.
            EXPECT_EQ(engine::Localization::GetText(label.term, label.parameters).find("{["),
                      std::string::npos)
                << label.term;
        }
    }
}

TEST_F(TimeUtilsTest, AnOfferTextThatCannotBeFilledShowsAsItStands) {
    // The opening brace is never closed, so the text can't be used as a format. The call must
    // return it unchanged and log a single error instead of throwing into the UI.
    engine::Localization::SetText("English", "Timers/txtDurationInSecStock", "{0:00 s");
    EXPECT_EQ(TimeUtils::GetStockTimeTranslationStr(5), "{0:00 s");
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

}  // namespace
