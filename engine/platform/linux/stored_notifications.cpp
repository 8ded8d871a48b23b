/*
 * Keeps reminders in a SQLite table and shows each when its time comes, on the desktop bus or else
 * in the log. Adding, cancelling and showing reminders keep `nextDueMs_` in step with the table,
 * so the frame hook compares one number with the clock instead of querying on every frame. Once
 * that time is reached the hook calls ShowDue, which shows the due rows and moves or deletes them.
 * The hook exists only after Watch, which needs the object to be owned by a shared_ptr.
 */
#include "engine/platform/linux/stored_notifications.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine::platform::detail {
namespace {

constexpr std::string_view kTag = "[Reminders]";
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS reminders(
  id INTEGER PRIMARY KEY, title TEXT NOT NULL, message TEXT NOT NULL,
  fire_at_ms INTEGER NOT NULL, repeat_seconds INTEGER NOT NULL);
)";

int64_t NowMs() {
    return (Time::utcNowTicks() - kUnixEpochTicks) / 10000;
}

}  // namespace

StoredNotifications::StoredNotifications(std::filesystem::path file, bool desktop)
    : db_(std::string(kTag), std::move(file), kSchema), desktop_(desktop) {
    if (desktop_)
        bus_ = std::make_unique<DesktopBus>();
    if (db_.Open())
        RefreshNextDue();
}

StoredNotifications::~StoredNotifications() {
    if (hook_ != 0)
        FrameHooks::Remove(hook_);
}

// A second call does nothing. The hook holds a weak reference, so it does not keep this object
// alive.
void StoredNotifications::Watch() {
    if (hook_ != 0)
        return;
    hook_ = FrameHooks::Add(FramePhase::PollIO, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->bus_)
            self->bus_->Process();
        if (self->nextDueMs_ && NowMs() >= *self->nextDueMs_)
            self->ShowDue(NowMs());
    });
}

void StoredNotifications::RefreshNextDue() {
    // Cleared first, so an empty table leaves no due time and the hook has nothing to compare.
    nextDueMs_.reset();
    db_.Query("SELECT fire_at_ms FROM reminders ORDER BY fire_at_ms LIMIT 1", {},
              [&](const SqlRow& row) { nextDueMs_ = row.Int(0); });
}

void StoredNotifications::Notify(const LocalNotification& n) {
    if (!db_.Open())
        return;
    // The delay is in seconds and the stored time in milliseconds: now 1,000,000 with a delay of
    // 60 gives 1,060,000.
    const int64_t fireAt = n.nowUtcMs + n.delaySeconds * 1000;
    // A reminder with an id already stored replaces the old one. A negative repeat is stored as 0,
    // which means it shows once.
    db_.Run("INSERT OR REPLACE INTO reminders VALUES (?, ?, ?, ?, ?)",
            {int64_t{n.id}, n.title, n.message, fireAt, std::max<int64_t>(0, n.repeatSeconds)});
    Log::Info("{} {} due in {} s{}", kTag, n.id, n.delaySeconds,
              n.repeatSeconds > 0 ? ", then every " + std::to_string(n.repeatSeconds) + " s"
                                  : std::string());
    RefreshNextDue();
}

bool StoredNotifications::Cancel(int32_t id) {
    if (db_.Open()) {
        db_.Run("DELETE FROM reminders WHERE id = ?", {int64_t{id}});
        RefreshNextDue();
    }
    return true;
}

int32_t StoredNotifications::CancelAll() {
    if (!db_.Open())
        return 0;
    db_.Run("DELETE FROM reminders");
    // Read before any other statement changes rows, since the count belongs to the latest one.
    const auto count = static_cast<int32_t>(db_.Changes());
    nextDueMs_.reset();
    return count;
}

// Ordered by due time, which ShowDue relies on; the id settles ties.
std::vector<StoredNotification> StoredNotifications::Pending() {
    std::vector<StoredNotification> out;
    if (db_.Open())
        db_.Query(
            "SELECT id, title, message, fire_at_ms, repeat_seconds FROM reminders "
            "ORDER BY fire_at_ms, id",
            {}, [&](const SqlRow& row) {
                out.push_back({static_cast<int32_t>(row.Int(0)), row.Text(1), row.Text(2),
                               row.Int(3), row.Int(4)});
            });
    return out;
}

void StoredNotifications::Show(const StoredNotification& n) {
    if (!bus_ || !bus_->Notify("Shooter", n.title, n.message))
        Log::Info("{} {}: {}", kTag, n.title, n.message);
}

int32_t StoredNotifications::ShowDue(int64_t nowMs) {
    int32_t shown = 0;
    // Pending returns a copy, so the rows can be updated and deleted inside the loop. Earliest
    // come first, so the first one still ahead ends it.
    for (const StoredNotification& n : Pending()) {
        if (n.fireAtMs > nowMs)
            break;
        Show(n);
        ++shown;
        // One showing for a run of missed repeats, then the next one ahead; a
        // stored time or repeat too large to step on (a damaged file) ends
        // the reminder instead of wrapping.
        int64_t step = 0, elapsed = 0, ahead = 0, next = 0;
        // Due at 10,000 with a 5 s repeat and now 22,000: step 5,000, elapsed 12,000, 12,000 /
        // 5,000 + 1 = 3 steps, so next is 25,000. The plus one puts the next time past now even
        // when elapsed is 0. Testing the repeat first keeps the division from meeting a zero step.
        if (n.repeatSeconds > 0 && !__builtin_mul_overflow(n.repeatSeconds, int64_t{1000}, &step) &&
            !__builtin_sub_overflow(nowMs, n.fireAtMs, &elapsed) &&
            !__builtin_mul_overflow(elapsed / step + 1, step, &ahead) &&
            !__builtin_add_overflow(n.fireAtMs, ahead, &next)) {
            db_.Run("UPDATE reminders SET fire_at_ms = ? WHERE id = ?", {next, int64_t{n.id}});
        } else {
            // Reminders without a repeat end here as well.
            db_.Run("DELETE FROM reminders WHERE id = ?", {int64_t{n.id}});
        }
    }
    // Without this the hook would still see the old due time and call again on every frame.
    RefreshNextDue();
    return shown;
}

}  // namespace engine::platform::detail
