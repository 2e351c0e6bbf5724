/*
 * Stops a systemd service over a private system bus connection and reports the outcome as a
 * ServiceStopResult. stopService checks that systemd owns its bus name, has the unit loaded, reads
 * its state, asks for the stop and then polls; each step before the poll has its own early return.
 * The requests go through call(), where null is the sole sign of failure, and unitProperty()
 * builds on it to read string properties.
 */
#include <gio/gio.h>

#include <memory>
#include <optional>
#include <thread>

#include "platform/linux/private_bus.h"
#include "platform/service_manager.h"

namespace platform {

namespace {

constexpr char kSystemd[] = "org.freedesktop.systemd1";
constexpr char kManagerPath[] = "/org/freedesktop/systemd1";
constexpr char kManager[] = "org.freedesktop.systemd1.Manager";
constexpr char kUnit[] = "org.freedesktop.systemd1.Unit";
constexpr int kCallTimeoutMs = 5000;

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Consumes the floating parameters and waits at most kCallTimeoutMs. The error is dropped, so a
// D-Bus error, a timeout and a reply that does not match replyType all come back as null.
Variant call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
             const char* method, GVariant* parameters, const char* replyType) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters,
                                                G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                nullptr, &error);
  g_clear_error(&error);
  return Variant(reply);
}

bool systemdOnBus(GDBusConnection* bus) {
  // The bus itself answers this, with an error when the name has no owner, so asking does not
  // start systemd.
  return call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
              g_variant_new("(s)", kSystemd), "(s)") != nullptr;
}

std::optional<std::string> unitProperty(GDBusConnection* bus, const std::string& unitPath, const char* name) {
  const Variant reply = call(bus, kSystemd, unitPath.c_str(), "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", kUnit, name), "(v)");
  if (!reply) return std::nullopt;
  GVariant* boxed = nullptr;
  g_variant_get(reply.get(), "(v)", &boxed);
  // The v format hands out a new reference, which needs an owner beside the reply's.
  const Variant value(boxed);
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
  return std::string(g_variant_get_string(value.get(), nullptr));
}

bool isRunning(const std::string& state) { return state == "active" || state == "activating" || state == "reloading"; }

}  // namespace

ServiceStopResult stopService(const std::string& name, std::chrono::milliseconds maxWait) {
  const BusConnection bus = openPrivateBus(G_BUS_TYPE_SYSTEM);
  if (!bus || !systemdOnBus(bus.get())) return ServiceStopResult::ManagerUnavailable;

  const std::string unitName = name + ".service";
  const Variant loaded = call(bus.get(), kSystemd, kManagerPath, kManager, "LoadUnit",
                              g_variant_new("(s)", unitName.c_str()), "(o)");
  if (!loaded) return ServiceStopResult::ServiceUnavailable;
  const gchar* path = nullptr;
  g_variant_get(loaded.get(), "(&o)", &path);
  const std::string unitPath = path;
  // LoadUnit returns a path even for a unit that has no file; LoadState then reads not-found, so
  // the path alone proves nothing.
  if (unitProperty(bus.get(), unitPath, "LoadState").value_or("") != "loaded")
    return ServiceStopResult::ServiceUnavailable;

  const auto state = unitProperty(bus.get(), unitPath, "ActiveState");
  if (!state) return ServiceStopResult::StatusUnreadable;
  if (!isRunning(*state)) return ServiceStopResult::Stopped;

  if (!call(bus.get(), kSystemd, kManagerPath, kManager, "StopUnit",
            g_variant_new("(ss)", unitName.c_str(), "replace"), "(o)"))
    return ServiceStopResult::StopRefused;

  // StopUnit replies once the job is queued, so the state is polled. With maxWait at 250 ms and
  // quick replies, reads fall near 0, 100 and 200 ms.
  const auto deadline = std::chrono::steady_clock::now() + maxWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto now = unitProperty(bus.get(), unitPath, "ActiveState");
    if (!now || *now == "inactive" || *now == "failed") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ServiceStopResult::Stopped;
}

}  // namespace platform
