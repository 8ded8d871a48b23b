/*
 * Sends desktop notifications as asynchronous D-Bus calls on the user's session bus. Notify goes
 * through Connect, whose first call opens the bus and settles, for the life of the object, whether
 * a notification service can be reached. The answer to a sent notification is handed to OnReply
 * when Process dispatches it, so a refusal shows up in the log only if the owner keeps calling
 * Process.
 */
#include "engine/platform/linux/desktop_bus.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <string>

#include "engine/core/log.h"

namespace engine::platform::detail {
namespace {

constexpr std::string_view kTag = "[DesktopNotifications]";
constexpr const char* kService = "org.freedesktop.Notifications";

// True when the bus has the notification service running or can start it.
bool HasService(sd_bus* bus) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // An int because sd-bus writes a "b" value as a full int; a C++ bool here would be overrun.
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                           kService) >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (owned)
        return true;
    // A service that is not running still counts when the bus can start it on demand, so the
    // activatable names are searched too. Reusing `error` is fine because freeing it also resets
    // it.
    bool activatable = false;
    reply = nullptr;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListActivatableNames", &error, &reply,
                           "") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "s") >= 0) {
        const char* name = nullptr;
        // `name` points into the reply, so it is compared before the message is released.
        while (sd_bus_message_read(reply, "s", &name) > 0)
            activatable = activatable || std::strcmp(name, kService) == 0;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return activatable;
}

int OnReply(sd_bus_message* reply, void*, sd_bus_error*) {
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        Log::Warning("{} the desktop refused a notification: {}", kTag,
                     error && error->message ? error->message : "?");
    }
    return 0;
}

}  // namespace

DesktopBus::~DesktopBus() {
    // Flushing first lets notifications still in the send queue leave before the connection
    // closes.
    if (bus_)
        sd_bus_flush_close_unref(bus_);
}

bool DesktopBus::Connect() {
    // The first outcome is final: after a failure later calls return false without touching the
    // bus or logging again.
    if (tried_)
        return available_;
    tried_ = true;
    if (sd_bus_open_user(&bus_) < 0) {
        bus_ = nullptr;
        Log::Info("{} no session bus: reminders are logged", kTag);
        return false;
    }
    available_ = HasService(bus_);
    if (!available_)
        Log::Info("{} no notification service on the session bus: reminders are logged", kTag);
    return available_;
}

bool DesktopBus::Notify(std::string_view appName, std::string_view title, std::string_view body) {
    if (!Connect())
        return false;
    // The views need not end in a null byte, which sd-bus expects, hence the copies. In the call
    // below, the two zeros after the text are the element counts of the empty "as" and "a{sv}"
    // arrays.
    const std::string app(appName), summary(title), text(body);
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout): no actions, no hints, the server's own time-out.
    const int r = sd_bus_call_method_async(
        bus_, nullptr, kService, "/org/freedesktop/Notifications", kService, "Notify", &OnReply,
        nullptr, "susssasa{sv}i", app.c_str(), uint32_t{0}, "", summary.c_str(), text.c_str(), 0, 0,
        int32_t{-1});
    // sd-bus returns errors as negative errno values, so the sign is turned for strerror.
    if (r < 0) {
        Log::Warning("{} cannot send a notification: {}", kTag, std::strerror(-r));
        return false;
    }
    // Writes the queued call out now instead of leaving it for the next Process.
    sd_bus_flush(bus_);
    return true;
}

void DesktopBus::Process() {
    if (!bus_)
        return;
    // A positive result means something was handled and more may wait; zero (idle) and negative
    // (error) both end the loop.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
}

}  // namespace engine::platform::detail
