// A private connection to a D-Bus message bus, opened for one call so that the bus address
// in the environment is read each time. Linux only; any thread.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace platform {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using BusConnection = std::unique_ptr<GDBusConnection, GObjectUnref>;

// nullptr when the bus cannot be reached.
BusConnection openPrivateBus(GBusType type);

}  // namespace platform
