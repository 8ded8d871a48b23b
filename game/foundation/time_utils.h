#pragma once
// Durations as label texts: a term under "Timers/" chosen by the size of the
// duration, with its parameters filled, so each language decides how a
// duration or an age reads. Also the local wall-clock seconds of the pause
// rule. Main thread only.
//
// The label forms return what a localised label shows (its term and its
// named parameters "VALUE", "S", "M", "H", "D"); the Get* forms return the
// translated text.

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/localization/localization.h"

namespace engine::ui {
class UILocalize;
class UILocalizeParams;
}  // namespace engine::ui

class TimeUtils {
public:
    // A time span in 100 ns ticks.
    using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

    struct LabelLocalization {
        std::string term;  // full key, "Timers/..."
        engine::TextParameters parameters;
        bool operator==(const LabelLocalization&) const = default;
    };

    struct TimeTranslationData {
        int64_t value = 0;
        std::string term;  // full key, "Timers/..."
        bool operator==(const TimeTranslationData&) const = default;
    };

    // Local wall-clock time minus local midnight of 1970-01-01, in whole
    // seconds (halves to even). Not a unix time: it counts the zone's clock.
    static int32_t CurrentDateInSeconds();

    // [SECTION] General duration: seconds, minutes, hours or days, rounded
    // half to even (90 s is 2 minutes, 150 s is 2 minutes).
    static TimeTranslationData GetTimeTranslationData(int64_t durationInSec);
    // The translation with every "{[VALUE]}" replaced by the value.
    static std::string GetTimeTranslationStr(int64_t durationInSec);
    // Label form: the term with parameter "VALUE".
    static LabelLocalization TimeLocalization(int64_t durationInSec);

    // [SECTION] How long ago something happened.
    static LabelLocalization TimeAgoLocalization(int64_t durationInSec);
    static LabelLocalization TimeAgoLocalization(TimeSpan span);

    // [SECTION] "H", "M" and "S" of a span, at least two digits each.
    static LabelLocalization TimeLocalizationLongFormat(int64_t durationInSec);
    static LabelLocalization TimeLocalizationLongFormat(TimeSpan span);

    // [SECTION] Chest timers.
    static LabelLocalization ChestTimeLocalization(int64_t durationInSec);
    static LabelLocalization ChestTimeLocalization(TimeSpan span);

    // [SECTION] Offer timers.
    // The translation is a format text: {0} seconds; {0} minutes, {1}
    // seconds; or {0} total hours, {1} minutes, {2} seconds.
    static std::string GetStockTimeTranslationStr(int64_t durationInSec);
    // Label form, with the hours of the day as the chest timer shows them.
    static LabelLocalization StockTimeLocalization(TimeSpan span);

    // [SECTION] The label forms: the term set on a localised label and the
    // numbers into its named parameters.
    static void SetTimeLocalization(int64_t durationInSec, engine::ui::UILocalize* loc,
                                    engine::ui::UILocalizeParams* locParamManager);
    static void SetTimeAgoLocalization(int64_t durationInSec, engine::ui::UILocalize* loc,
                                       engine::ui::UILocalizeParams* locParamManager);
    static void SetTimeAgoLocalization(TimeSpan span, engine::ui::UILocalize* loc,
                                       engine::ui::UILocalizeParams* locParamManager);
    static void SetTimeLocalizationLongFormat(int64_t durationInSec, engine::ui::UILocalize* loc,
                                              engine::ui::UILocalizeParams* locParamManager);
    static void SetTimeLocalizationLongFormat(TimeSpan span, engine::ui::UILocalize* loc,
                                              engine::ui::UILocalizeParams* locParamManager);
    static void SetChestTimeLocalization(int64_t durationInSec, engine::ui::UILocalize* loc,
                                         engine::ui::UILocalizeParams* locParamManager);
    static void SetChestTimeLocalization(TimeSpan span, engine::ui::UILocalize* loc,
                                         engine::ui::UILocalizeParams* locParamManager);
    static void SetStockTimeLocalization(TimeSpan span, engine::ui::UILocalize* loc,
                                         engine::ui::UILocalizeParams* locParamManager);

    // Sets the term on `loc` (when given) and every parameter on
    // `locParamManager` (when given), then rewrites the label once.
    static void ApplyToLabel(const LabelLocalization& text, engine::ui::UILocalize* loc,
                             engine::ui::UILocalizeParams* locParamManager);
};
