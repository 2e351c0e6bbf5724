/*
 * Looks up a bus address and opens a separate connection to it; the error details are dropped.
 */
#include "platform/linux/private_bus.h"

namespace platform {

BusConnection openPrivateBus(GBusType type) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &error);
  // Also resets the pointer to null, which GLib requires before the variable is passed on again.
  g_clear_error(&error);
  if (!address) return nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  g_clear_error(&error);
  return BusConnection(connection);
}

}  // namespace platform
