/*
 * Sends one Notify call over the session bus and blocks until the service replies or the call
 * fails, keeping nothing between calls.
 */
#include "core/platform/Notifications.h"

#include <gio/gio.h>

namespace platform {

Result ShowNotification(const wxString& title, const wxString& message) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        // The text is copied into the result before the error that owns it is freed.
        const Result failed = Result::Failure(wxString::FromUTF8(error->message));
        g_error_free(error);
        return failed;
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // (1: normal urgency; the warning is in the icon.)
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
    // Building the parameters uses up the hints builder, and the call takes the floating tuple, so
    // neither is freed here. Id 0 replaces no earlier notification, the null is an empty action
    // list, and -1 leaves the display time to the service.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", "Brimvale", 0u, "dialog-warning",
                      static_cast<const char*>(title.utf8_str()),
                      static_cast<const char*>(message.utf8_str()), nullptr, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        const Result failed = Result::Failure(wxString::FromUTF8(error->message));
        g_error_free(error);
        return failed;
    }
    // The id in the reply is dropped, so no later call can replace this notification.
    g_variant_unref(reply);
    return Result::Success();
}

void ClearNotifications() {
    // (The service keeps each notification itself, for as long as it shows it.)
}

} // namespace platform
