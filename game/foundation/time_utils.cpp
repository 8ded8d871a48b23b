/*
 * Turns a duration into a localisation term plus the numbers that fill it. Apart from the general
 * duration, which works on the seconds directly, a span is split into whole and total parts, and
 * its total seconds choose the term. The overloads taking seconds convert to a span and call the
 * span overload, so the size limits stay in one place. The Set* forms build such a label and pass
 * it to ApplyToLabel, while the Get*Str forms ask the localisation for the finished text.
 */
#include "game/foundation/time_utils.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_localize.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/rounding.h"

// Sections: span parts, general duration, time ago, long format, timers.

namespace {

constexpr std::string_view kTimeTerm = "Timers/";

std::string Term(std::string_view name) {
    return std::string(kTimeTerm) + std::string(name);
}

// [SECTION] Span parts, as the system's time spans give them (truncated
// toward zero, so a negative span has negative parts).
struct Parts {
    // The totals are the entire span in one unit, with fraction. The whole numbers below are what
    // remains after the larger units: 90 s has totalMinutes 1.5, minutes 1 and seconds 30.
    double totalSeconds;
    double totalMinutes;
    double totalHours;
    int64_t days;
    int64_t hours;    // of the day
    int64_t minutes;  // of the hour
    int64_t seconds;  // of the minute
};

// Each whole part divides the ticks down to its unit and then takes the remainder by the next
// larger one. For 3725 s that is 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds. Days have
// no larger unit and are not wrapped.
Parts Split(TimeUtils::TimeSpan span) {
    constexpr int64_t kSecond = 10'000'000;
    const int64_t ticks = span.count();
    return {static_cast<double>(ticks) / kSecond,
            static_cast<double>(ticks) / (kSecond * 60),
            static_cast<double>(ticks) / (kSecond * 3600),
            ticks / (kSecond * 86400),
            ticks / (kSecond * 3600) % 24,
            ticks / (kSecond * 60) % 60,
            ticks / kSecond % 60};
}

// The conversion to ticks is implicit and exact, as one second is 10,000,000 ticks.
TimeUtils::TimeSpan FromSeconds(int64_t seconds) {
    return std::chrono::seconds(seconds);
}

std::string Decimal(int64_t value) {
    return std::to_string(value);
}
std::string Rounded(double value) {
    return Decimal(static_cast<int64_t>(game::RoundHalfToEven(value)));
}
std::string TwoDigits(int64_t value) {
    return game::FormatComposite("{0:00}", value);
}

// Seconds, or minutes and seconds, or hours, minutes and seconds, each of
// at least two digits, under the term chosen for that size.
TimeUtils::LabelLocalization Countdown(TimeUtils::TimeSpan span, std::string_view lessMinute,
                                       std::string_view lessHour, std::string_view hourOrMore) {
    // The limits test the total, not the wrapped parts, so 60 s already takes the second term with
    // M "01" and S "00". Hours are those of the day: 90000 s is 25 hours and shows H "01", M "00",
    // S "00".
    const Parts p = Split(span);
    if (p.totalSeconds < 60)
        return {Term(lessMinute), {{"S", TwoDigits(p.seconds)}}};
    if (p.totalSeconds < 3600)
        return {Term(lessHour), {{"M", TwoDigits(p.minutes)}, {"S", TwoDigits(p.seconds)}}};
    return {Term(hourOrMore),
            {{"H", TwoDigits(p.hours)}, {"M", TwoDigits(p.minutes)}, {"S", TwoDigits(p.seconds)}}};
}

}  // namespace

int32_t TimeUtils::CurrentDateInSeconds() {
    // Both operands are in ticks, so the epoch is subtracted before the division and rounding
    // happens only once.
    const int64_t seconds = game::DivRoundHalfToEven(
        engine::Time::localNowTicks() - engine::kUnixEpochTicks, engine::kTicksPerSecond);
    return static_cast<int32_t>(seconds);
}

// [SECTION] General duration.

TimeUtils::TimeTranslationData TimeUtils::GetTimeTranslationData(int64_t durationInSec) {
    const auto t = static_cast<double>(durationInSec);
    // Zero and negative durations also end here and keep their value unrounded.
    if (durationInSec < 60)
        return {durationInSec, Term("txtDurationInSec")};
    // The unit is chosen before rounding, so a value just under a limit stays in the smaller unit:
    // 3599 s gives 60 minutes, and 3600 s gives 1 hour.
    if (durationInSec < 3600)
        return {static_cast<int64_t>(game::RoundHalfToEven(t / 60.0)), Term("txtDurationInMin")};
    if (durationInSec < 86400)
        return {static_cast<int64_t>(game::RoundHalfToEven(t / 3600.0)),
                Term("txtDurationInHours")};
    return {static_cast<int64_t>(game::RoundHalfToEven(t / 86400.0)), Term("txtDurationInDays")};
}

// Goes through the label form, so the text and the label share one term and one value.
std::string TimeUtils::GetTimeTranslationStr(int64_t durationInSec) {
    const LabelLocalization label = TimeLocalization(durationInSec);
    return engine::Localization::GetText(label.term, label.parameters);
}

TimeUtils::LabelLocalization TimeUtils::TimeLocalization(int64_t durationInSec) {
    TimeTranslationData data = GetTimeTranslationData(durationInSec);
    return {std::move(data.term), {{"VALUE", Decimal(data.value)}}};
}

// [SECTION] Time ago.

TimeUtils::LabelLocalization TimeUtils::TimeAgoLocalization(int64_t durationInSec) {
    return TimeAgoLocalization(FromSeconds(durationInSec));
}

// The first limit that fits wins. Seconds and minutes are rounded half to even from the totals, so
// 90 s reads as 2 minutes, while hours and days use truncated parts beside a smaller unit: 93600 s
// gives D 1 and H 2.
TimeUtils::LabelLocalization TimeUtils::TimeAgoLocalization(TimeSpan span) {
    const Parts p = Split(span);
    // A negative span, from a moment still ahead, also falls under this limit.
    if (p.totalSeconds < 30)
        return {Term("txtDurationRightNow"), {}};
    if (p.totalSeconds < 60)
        return {Term("txtDurationInSecAgo"), {{"S", Rounded(p.totalSeconds)}}};
    if (p.totalSeconds < 3600)
        return {Term("txtDurationInMoreMinAgo"), {{"M", Rounded(p.totalMinutes)}}};
    if (p.totalSeconds < 86400)
        return {Term("txtDurationInMoreHoursAgo"),
                {{"H", Decimal(p.hours)}, {"M", Decimal(p.minutes)}}};
    // 2592000 s is 30 days, and the limit is inclusive: exactly 30 days still gives D 30 and H 0,
    // and anything longer takes the last term, which has no parameters.
    if (p.totalSeconds <= 2592000)
        return {Term("txtDurationInMoreDayAgo"), {{"D", Decimal(p.days)}, {"H", Decimal(p.hours)}}};
    return {Term("txtDurationALongTimeAgo"), {}};
}

// [SECTION] Long format.

TimeUtils::LabelLocalization TimeUtils::TimeLocalizationLongFormat(int64_t durationInSec) {
    return TimeLocalizationLongFormat(FromSeconds(durationInSec));
}

// There is a single term for every size, so small spans keep their zero parts: 65 s gives "00",
// "01", "05". Whole days are left out, as the hours wrap at 24.
TimeUtils::LabelLocalization TimeUtils::TimeLocalizationLongFormat(TimeSpan span) {
    const Parts p = Split(span);
    return {Term("txtDurationLongFormat"),
            {{"H", TwoDigits(p.hours)}, {"M", TwoDigits(p.minutes)}, {"S", TwoDigits(p.seconds)}}};
}

// [SECTION] Timers.

TimeUtils::LabelLocalization TimeUtils::ChestTimeLocalization(int64_t durationInSec) {
    return ChestTimeLocalization(FromSeconds(durationInSec));
}

TimeUtils::LabelLocalization TimeUtils::ChestTimeLocalization(TimeSpan span) {
    return Countdown(span, "txtChestTimeLessMinute", "txtChestTimeLessHour",
                     "txtChestTimeBiggerThanHour");
}

TimeUtils::LabelLocalization TimeUtils::StockTimeLocalization(TimeSpan span) {
    return Countdown(span, "txtDurationInSecStock", "txtDurationInMoreMinStock",
                     "txtDurationInMoreHoursStock");
}

// Uses the same terms as StockTimeLocalization, but fills numbered places instead of named
// parameters, so the order of the arguments matters.
std::string TimeUtils::GetStockTimeTranslationStr(int64_t durationInSec) {
    const Parts p = Split(FromSeconds(durationInSec));
    std::string term;
    std::vector<game::FormatArg> args;
    if (durationInSec < 60) {
        term = Term("txtDurationInSecStock");
        // The numbers go in as plain integers, so any padding comes from the translated format
        // text.
        args = {p.seconds};
    } else if (durationInSec < 3600) {
        term = Term("txtDurationInMoreMinStock");
        args = {p.minutes, p.seconds};
    } else {
        term = Term("txtDurationInMoreHoursStock");
        // Total hours, not hours of the day: 90000 s passes 25, 0, 0, where the label form shows H
        // "01".
        args = {static_cast<int64_t>(p.totalHours), p.minutes, p.seconds};
    }
    const std::string translation = engine::Localization::GetText(term);
    // The format comes from a translation, so a malformed one is possible. It is logged and shown
    // unfilled instead of letting the exception reach the caller.
    try {
        return game::FormatComposite(translation, args);
    } catch (const game::FormatError& e) {
        engine::Log::Error("[TimeUtils] the text of {} cannot be filled: {}", term, e.what());
        return translation;
    }
}

// [SECTION] Label forms.

void TimeUtils::ApplyToLabel(const LabelLocalization& text, engine::ui::UILocalize* loc,
                             engine::ui::UILocalizeParams* locParamManager) {
    // The parameters must go in before the term: the term rewrites the label, which would
    // otherwise show the numbers of the previous call.
    if (locParamManager) {
        for (const auto& [name, value] : text.parameters)
            locParamManager->SetParameterValue(name, value, false);
    }
    // Setting the term rewrites the label with the parameters already in place.
    if (loc) {
        loc->SetTerm(text.term);
    } else if (locParamManager) {
        // With no term being set, nothing else would rewrite the label, so the new parameters are
        // applied explicitly.
        locParamManager->Apply();
    }
}

// Like the Set* forms below, accepts null for either pointer, because ApplyToLabel checks both.
void TimeUtils::SetTimeLocalization(int64_t durationInSec, engine::ui::UILocalize* loc,
                                    engine::ui::UILocalizeParams* locParamManager) {
    ApplyToLabel(TimeLocalization(durationInSec), loc, locParamManager);
}
void TimeUtils::SetTimeAgoLocalization(int64_t durationInSec, engine::ui::UILocalize* loc,
                                       engine::ui::UILocalizeParams* locParamManager) {
    ApplyToLabel(TimeAgoLocalization(durationInSec), loc, locParamManager);
}
void TimeUtils::SetTimeAgoLocalization(TimeSpan span, engine::ui::UILocalize* loc,
                                       engine::ui::UILocalizeParams* locParamManager) {
    ApplyToLabel(TimeAgoLocalization(span), loc, locParamManager);
}
void TimeUtils::SetTimeLocalizationLongFormat(int64_t durationInSec, engine::ui::UILocalize* loc,
                                              engine::ui::UILocalizeParams* locParamManager) {
    ApplyToLabel(TimeLocalizationLongFormat(durationInSec), loc, locParamManager);
}
void TimeUtils::SetTimeLocalizationLongFormat(TimeSpan span, engine::ui::UILocalize* loc,
                                              engine::ui::UILocalizeParams* locParamManager) {
    ApplyToLabel(TimeLocalizationLongFormat(span), loc, locParamManager);
}
void TimeUtils::SetChestTimeLocalization(int64_t durationInSec, engine::ui::UILocalize* loc,
                                         engine::ui::UILocalizeParams* locParamManager) {
    ApplyToLabel(ChestTimeLocalization(durationInSec), loc, locParamManager);
}
void TimeUtils::SetChestTimeLocalization(TimeSpan span, engine::ui::UILocalize* loc,
                                         engine::ui::UILocalizeParams* locParamManager) {
    ApplyToLabel(ChestTimeLocalization(span), loc, locParamManager);
}
// The hours wrap at 24 here; GetStockTimeTranslationStr is the form that counts beyond a day.
void TimeUtils::SetStockTimeLocalization(TimeSpan span, engine::ui::UILocalize* loc,
                                         engine::ui::UILocalizeParams* locParamManager) {
    ApplyToLabel(StockTimeLocalization(span), loc, locParamManager);
}
