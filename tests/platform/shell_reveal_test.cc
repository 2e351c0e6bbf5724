// Showing a file in the file manager against a private session bus: a file manager on the
// bus gets the file's URI; without one, the file's folder is opened instead.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/process_launcher.h"
#include "platform/shell.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The policy lets any client own a name and exchange messages, which the fake file manager needs
// to claim its name. EXTERNAL authenticates a client by its socket credentials, so the test needs
// no secret.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow own="*"/>
    <allow receive_sender="*"/>
    <allow send_type="method_call"/>
  </policy>
</busconfig>
)";

// GDBus checks incoming calls against this description before it calls the handler. The argument
// types must therefore stay in step with the "(as&s)" that onCall unpacks.
constexpr char kFileManagerXml[] = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// A dbus-daemon of its own, for the test's lifetime.
class PrivateBus {
 public:
  // Reports no failure itself: without dbus-daemon on the PATH, or after a failed launch, daemon_
  // stays empty and up() returns false. Callers have to check up() before they use the address.
  explicit PrivateBus(const fs::path& folder) : socket_(folder / "bus") {
    std::string config = kBusConfig;
    // The 8 is the length of @SOCKET@. For the folder /tmp/t the line becomes
    // unix:path=/tmp/t/bus, the same address that address() returns.
    config.replace(config.find("@SOCKET@"), 8, socket_.string());
    testing_support::writeFile(folder / "bus.conf", config);
    gchar* program = g_find_program_in_path("dbus-daemon");
    if (!program) return;
    // With --nofork the daemon stays the direct child, so the pid signalled in the destructor is
    // its own.
    auto launched = platform::launchProcess(
        program, {"dbus-daemon", "--nofork", "--config-file=" + (folder / "bus.conf").string()});
    g_free(program);
    if (launched.process) daemon_.emplace(std::move(*launched.process));
    // The socket appears some time after the launch, so poll for it: at most 250 rounds of 20 ms,
    // 5 seconds in all.
    for (int i = 0; i < 250 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~PrivateBus() {
    if (!daemon_) return;
    kill(daemon_->pid(), SIGTERM);
    daemon_->waitFor(std::chrono::seconds(5));
  }
  bool up() const { return daemon_ && fs::exists(socket_); }
  std::string address() const { return "unix:path=" + socket_.string(); }

 private:
  fs::path socket_;
  std::optional<platform::ChildProcess> daemon_;
};

// A file manager on the bus, answering on its own thread and keeping the URIs it was asked
// to show.
class FakeFileManager {
 public:
  // The context and the loop must exist before the thread starts, since serve() uses both. The
  // address is captured by value, so the thread does not depend on the caller's string.
  explicit FakeFileManager(const std::string& address) : context_(g_main_context_new()) {
    loop_ = g_main_loop_new(context_, false);
    thread_ = std::thread([this, address] { serve(address); });
    std::unique_lock guard(lock_);
    // Returns once serve() has settled on Owned or Failed; the predicate also covers a
    // notification sent before this wait began. After ten seconds the state is still Starting,
    // which owned() reports as false.
    ready_.wait_for(guard, std::chrono::seconds(10), [this] { return state_ != State::Starting; });
  }
  ~FakeFileManager() {
    // Through the loop itself: a quit before the loop runs would be lost.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_, nullptr);
    g_source_attach(quit, context_);
    g_source_unref(quit);
    // Joined before the unrefs, because serve() works with the loop and the context until it
    // returns.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  bool owned() {
    std::lock_guard guard(lock_);
    return state_ == State::Owned;
  }
  std::vector<std::string> shown() {
    std::lock_guard guard(lock_);
    return shown_;
  }

 private:
  enum class State { Starting, Owned, Failed };

  // Runs on thread_: connects, exports the object, claims the name, publishes the outcome and then
  // runs the loop. The loop runs after a failure too, so the destructor can end the thread the
  // same way in both cases.
  void serve(const std::string& address) {
    GMainContext* context = context_;
    // Has to precede the registration: GDBus delivers calls in the context that is the thread's
    // default at that moment, and this makes onCall run here.
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kFileManagerXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeFileManager::onCall, nullptr, nullptr, {}};
    // Exported before the name is requested, so a client that finds the name also finds ShowItems
    // behind it. A null bus short-circuits to false.
    bool ok = bus && g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                                       &vtable, this, nullptr, nullptr) != 0;
    if (ok) {
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          5000, nullptr, nullptr);
      ok = reply != nullptr;
      if (reply) g_variant_unref(reply);
    }
    {
      // The state changes under the lock, so the waiting constructor cannot miss it between
      // testing its predicate and going to sleep.
      std::lock_guard guard(lock_);
      state_ = ok ? State::Owned : State::Failed;
    }
    ready_.notify_all();
    g_main_loop_run(loop_);
    g_dbus_node_info_unref(node);
    if (bus) g_object_unref(bus);
    g_main_context_pop_thread_default(context);
  }

  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer self) {
    auto* manager = static_cast<FakeFileManager*>(self);
    GVariantIter* uris = nullptr;
    const gchar* startupId = nullptr;
    // "as" allocates an iterator, which is freed below, while "&s" borrows from parameters and
    // must not be freed. The URIs are borrowed as well, and shown_ keeps copies.
    g_variant_get(parameters, "(as&s)", &uris, &startupId);
    {
      std::lock_guard guard(manager->lock_);
      for (const gchar* uri = nullptr; g_variant_iter_next(uris, "&s", &uri);) manager->shown_.push_back(uri);
    }
    g_variant_iter_free(uris);
    // Answered after the URIs are stored, so a caller that waits for the reply finds them in
    // shown(). The null value is the empty reply of a method without results.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
  // Guards state_ and shown_, which thread_ writes and the test's thread reads.
  std::mutex lock_;
  std::condition_variable ready_;
  State state_ = State::Starting;
  std::vector<std::string> shown_;
};

class ShellRevealTest : public ::testing::Test {
 protected:
  ShellRevealTest()
      : opened_([this](const std::string& path) {
          opened.push_back(path);
          return true;
        }) {
    fs::create_directories(temp / "My Files");
    testing_support::writeFile(file(), "setup");
  }
  // The space in the folder's name is deliberate test data: it has to be escaped in a URI but stay
  // as it is in a plain path.
  fs::path file() const { return temp / "My Files/wayloft_wayloft_64_1.0.0.0.exe"; }

  testing_support::TempDir temp;
  testing_support::ScopedEnvironment env;
  std::vector<std::string> opened;
  // Declared after opened, which its callback fills, so the callback is gone before the vector is
  // destroyed.
  platform::ScopedShellOpenForTesting opened_;
};

TEST_F(ShellRevealTest, FileManagerOnTheBusShowsTheFile) {
  PrivateBus bus(temp.path());
  ASSERT_TRUE(bus.up());
  env.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
  FakeFileManager manager(bus.address());
  ASSERT_TRUE(manager.owned());

  EXPECT_TRUE(platform::shellReveal(file().string()));
  // The space arrives as %20, while the slashes stay unescaped.
  EXPECT_EQ(manager.shown(), std::vector<std::string>{"file://" + temp.path().string() +
                                                      "/My%20Files/wayloft_wayloft_64_1.0.0.0.exe"});
  EXPECT_TRUE(opened.empty());
}

TEST_F(ShellRevealTest, WithoutFileManagerTheFolderOpens) {
  PrivateBus bus(temp.path());
  ASSERT_TRUE(bus.up());
  // Two ways to have no file manager: a live bus on which nobody owns the name, and an address
  // with no socket behind it.
  for (const std::string& address : {bus.address(), "unix:path=" + (temp / "no-bus").string()}) {
    opened.clear();
    env.set("DBUS_SESSION_BUS_ADDRESS", address);
    EXPECT_TRUE(platform::shellReveal(file().string())) << address;
    EXPECT_EQ(opened, std::vector<std::string>{(temp / "My Files").string()}) << address;
  }
}

}  // namespace
