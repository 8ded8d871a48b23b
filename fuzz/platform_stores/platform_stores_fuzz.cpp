// Feeds what a device stores to its readers, chosen by the first byte:
//   0 rows of the Linux provider's reminder file (id, fire time, repeat,
//     title, message, as a damaged or edited file may hold them) and a clock
//     reading; the store lists them and shows what is due. A due reminder
//     that stays is a repeating one moved past the clock.
//   1 the stored first entrance, from which the reminders are scheduled.
//   2 the stored league and place, against which the new place is compared.
// Times and places are sums of stored values: the sanitizers catch a wrap.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/platform/linux/sqlite_file.h"
#include "engine/platform/linux/stored_notifications.h"
#include "engine/settings/settings.h"
#include "fuzz/fuzz_check.h"
#include "game/platform/local_notification_wrapper.h"
#include "game/progression/league_manager.h"

namespace detail = engine::platform::detail;

namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS reminders(
  id INTEGER PRIMARY KEY, title TEXT NOT NULL, message TEXT NOT NULL,
  fire_at_ms INTEGER NOT NULL, repeat_seconds INTEGER NOT NULL);
)";

std::filesystem::path File() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp ? tmp : "/tmp") /
           ("platform_stores_fuzz." + std::to_string(::getpid()) + ".sqlite");
}

void Reminders(FuzzedDataProvider& in) {
    const auto file = File();
    std::filesystem::remove(file);
    const int64_t now = in.ConsumeIntegral<int64_t>();
    {
        detail::SqliteFile db("[fuzz]", file, kSchema);
        FUZZ_CHECK(db.Open());
        for (int n = 0; n < 8 && in.remaining_bytes() > 0; ++n) {
            const int64_t id = in.ConsumeIntegralInRange<int64_t>(-3, 12);
            const int64_t fireAt = in.ConsumeIntegral<int64_t>();
            const int64_t repeat = in.ConsumeIntegral<int64_t>();
            db.Run("INSERT OR REPLACE INTO reminders VALUES (?, ?, ?, ?, ?)",
                   {id, in.ConsumeRandomLengthString(32), in.ConsumeRandomLengthString(64), fireAt,
                    repeat});
        }
    }
    auto store = std::make_shared<detail::StoredNotifications>(file, false);
    const auto before = store->Pending();
    const int32_t shown = store->ShowDue(now);
    FUZZ_CHECK(shown >= 0 && static_cast<size_t>(shown) <= before.size());
    const auto after = store->Pending();
    for (const auto& was : before) {
        if (was.fireAtMs > now)
            continue;
        for (const auto& is : after)
            if (is.id == was.id)
                FUZZ_CHECK(was.repeatSeconds > 0 && is.fireAtMs > now);
    }
    store.reset();
    std::filesystem::remove(file);
}

void FirstEntrance(const std::string& stored) {
    engine::Settings::SetString(LocalNotificationWrapper::FIRST_ENTRANCE_PREFS_KEY, stored);
    LocalNotificationWrapper::Instance()->Init();
    LocalNotificationWrapper::Instance()->ScheduleNotifications();
}

void LeaguePlace(FuzzedDataProvider& in) {
    CurrentUserLeagueRating row;
    row.League = in.ConsumeIntegral<int32_t>();
    row.SetPlace(in.ConsumeIntegral<int32_t>());
    engine::Settings::SetString(CurrentUserLeagueRating::PREFS_KEY,
                                in.ConsumeRemainingBytesAsString());
    if (row.CalculateRatingDelta()) {
        FUZZ_CHECK(row.Delta.has_value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The settings file goes beside the reminder file, never to the user's
    // (set for every input: the reset of the statics forgets it).
    engine::Device::SetPersistentDataPath(
        File().parent_path() / ("platform_stores_settings." + std::to_string(::getpid())));
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegral<uint8_t>() % 3) {
        case 0:
            Reminders(in);
            break;
        case 1:
            FirstEntrance(in.ConsumeRemainingBytesAsString());
            break;
        default:
            LeaguePlace(in);
            break;
    }
    engine::Statics::ResetAll();
    return 0;
}
