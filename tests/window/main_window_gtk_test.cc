// The main window on the GTK backend, on a private Xvfb display: the window maps, folds out
// and back on the server (650 × 360 ↔ 650 × 560), its pixels reach the display, and the main
// paths driven through the window's input behave as headless (consent, fold-out toggles, a
// language picked in GTK's drop-down menu, the cancel question answered, Escape ignored,
// Alt+F4 and the desktop's close request quitting). GLib reports no warning meanwhile.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "skinkit/backend/gtk_backend.h"
#include "skinkit/container.h"
#include "support/xvfb_display.h"
#include "tables/build_numbers.h"
#include "window_fixture.h"

namespace window_test {
namespace {

int glibWarnings = 0;

GLogWriterOutput countWarnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) ++glibWarnings;
  return g_log_writer_default(level, fields, count, nullptr);
}

class MainWindowOnGtk : public ::testing::Test {
 protected:
  MainWindowOnGtk() {
    env.set("DISPLAY", display.name())
        .unset("WAYLAND_DISPLAY")
        .set("NO_AT_BRIDGE", "1")  // no accessibility bus beside a private X server
        .set("TMPDIR", (temp / "tmp").string())
        .set("XDG_DESKTOP_DIR", (temp / "desktop").string())
        .set("WAYLOFT_REGISTRY_DIR", (temp / "registry").string())
        .set("LC_ALL", "en_US.UTF-8");
    std::filesystem::create_directories(temp / "tmp");
  }

  // Runs the loop until `done` holds, for at most five seconds.
  bool waitFor(const std::function<bool()>& done) {
    bool timedOut = false;
    app->loop().postDelayed(5000, [&] { timedOut = true; });
    app->loop().runUntil([&] { return timedOut || done(); });
    return done();
  }

  skinkit::Point originOnServer() const {
    skinkit::Point origin;
    gdk_window_get_origin(gtk_widget_get_window(backend->window()), &origin.x, &origin.y);
    return origin;
  }

  int heightOnServer() const {
    GdkWindow* native = gtk_widget_get_window(backend->window());
    return native ? gdk_window_get_height(native) : 0;
  }

  // A pixel of the canvas as the X server shows it, as opaque 0xFFRRGGBB.
  std::uint32_t pixelOnServer(skinkit::Point p) const {
    // Read from the screen: without a compositor the window itself keeps no pixels.
    int left = 0, top = 0;
    gdk_window_get_origin(gtk_widget_get_window(backend->canvas()), &left, &top);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), left + p.x, top + p.y, 1, 1);
    if (!shot) return 0;
    const guchar* rgb = gdk_pixbuf_get_pixels(shot);
    const std::uint32_t argb = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    g_object_unref(shot);
    return argb;
  }

  // A click at p of the canvas as GTK delivers one from the pointer, so that it is GTK's
  // current event while the window reacts (a drop-down menu is opened from it).
  void clickOnCanvas(skinkit::Point p) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(backend->canvas())));
      event->button.x = p.x;
      event->button.y = p.y;
      event->button.button = 1;
      event->button.time = GDK_CURRENT_TIME;
      gdk_event_set_device(event, pointer);
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
  }

  // A key press as GTK delivers it to the top-level window.
  void pressOnWindow(guint keyval, GdkModifierType state) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(backend->window())));
    event->key.keyval = keyval;
    event->key.state = state;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(backend->window(), event);
    gdk_event_free(event);
  }

  testing_support::XvfbDisplay display;
  testing_support::TempDir temp;
  testing_support::ScopedEnvironment env;
  std::unique_ptr<skinkit::Application> app;
  RecordingEvents events;
  RecordingWorkflow workflow;
  RecordingExit exits;
  std::unique_ptr<window::InstallUIMainWnd> wnd;
  skinkit::GtkBackend* backend = nullptr;
};

TEST_F(MainWindowOnGtk, MainPathsOnARealDisplay) {
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  g_log_set_writer_func(&countWarnings, nullptr, nullptr);
  app = std::make_unique<skinkit::Application>(skinkit::Backend::Gtk);
  ASSERT_EQ(app->backend(), skinkit::Backend::Gtk);
  app->addZipResource(tables::kSkinResourceId, wayloft_skin_zip());
  window::MainWindowServices services;
  services.events = &events;
  services.workflow = &workflow;
  services.processExit = &exits;
  wnd = std::make_unique<window::InstallUIMainWnd>(*app, services);
  ASSERT_TRUE(wnd->create(nullptr, "Wayloft"));
  wnd->centerWindow();
  wnd->show();
  backend = dynamic_cast<skinkit::GtkBackend*>(wnd->backend());
  ASSERT_NE(backend, nullptr);
  ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(backend->window()) && heightOnServer() == 360; }))
      << "mapped " << gtk_widget_get_mapped(backend->window()) << ", height " << heightOnServer();
  skinkit::HeadlessDriver driver(*wnd);
  // The program's icon, as the desktop shows it.
  GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(backend->window()));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 256);

  // What the window painted is what the display shows.
  const skinkit::Point button = wnd->findControl("install_btn")->pos().center();
  ASSERT_TRUE(waitFor([&] { return pixelOnServer(button) == (wnd->frameBitmap().pixel(button.x, button.y) | 0xFF000000u); }))
      << std::hex << pixelOnServer(button) << " shown, " << wnd->frameBitmap().pixel(button.x, button.y) << " painted";

  // Install is enabled by the consent box only.
  ASSERT_TRUE(driver.click("license_checkbox"));
  EXPECT_FALSE(wnd->findControl("install_btn")->isEnabled());
  driver.click("install_btn");
  EXPECT_EQ(workflow.calls, std::vector<std::string>{"queries"});
  driver.click("license_checkbox");
  ASSERT_TRUE(driver.click("install_btn"));
  EXPECT_EQ(workflow.calls.back(), "start");

  // The fold-out panel grows and shrinks the window on the server, keeping its left and top.
  auto* panels = wnd->find<skinkit::TabLayout>("set_layout");
  const skinkit::Point origin = originOnServer();
  ASSERT_TRUE(driver.clickLink("license_link"));
  EXPECT_TRUE(waitFor([&] { return heightOnServer() == 560; })) << heightOnServer();
  EXPECT_EQ(originOnServer().x, origin.x);
  EXPECT_EQ(originOnServer().y, origin.y);
  EXPECT_EQ(wnd->clientSize(), (skinkit::Size{650, 560}));
  EXPECT_EQ(panels->currentIndex(), 0);
  ASSERT_TRUE(driver.click("install_setting"));
  EXPECT_EQ(panels->currentIndex(), 1);
  EXPECT_EQ(heightOnServer(), 560);

  // German, picked in GTK's own drop-down menu.
  driver.settle();
  clickOnCanvas(wnd->findControl("language_combox")->pos().center());
  GtkWidget* german = nullptr;
  GtkMenuShell* dropDown = nullptr;
  for (GList* menu = gtk_menu_get_for_attach_widget(backend->canvas()); menu && !german; menu = menu->next) {
    if (!gtk_widget_get_visible(GTK_WIDGET(menu->data))) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu->data));
    for (GList* item = items; item; item = item->next) {
      if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item->data), "skinkit-index")) != 4) continue;
      german = GTK_WIDGET(item->data);
      dropDown = GTK_MENU_SHELL(menu->data);
    }
    g_list_free(items);
  }
  ASSERT_NE(german, nullptr) << "the drop-down did not open";
  gtk_menu_shell_activate_item(dropDown, german, TRUE);
  driver.settle();
  EXPECT_EQ(wnd->session().languageIndex, 4);
  EXPECT_EQ(wnd->findControl("install_btn")->text(), wnd->GetLanguageText("install_page", "install_btn", 4));
  EXPECT_TRUE(events.has("DownloaderInfo00/LanguageSetting/ChangeLanguageToGerman"));
  ASSERT_TRUE(driver.click("install_setting"));
  EXPECT_TRUE(waitFor([&] { return heightOnServer() == 360; })) << heightOnServer();

  // The cancel question, a window of its own, answered No.
  int boxes = 0;
  wnd->setMessageBoxHookForTesting([&](window::MessageBoxWnd& box) {
    ++boxes;
    EXPECT_EQ(box.kind(), tables::MSG_CANCEL);
    EXPECT_EQ(box.clientSize(), (skinkit::Size{500, 190}));
    EXPECT_NE(dynamic_cast<skinkit::GtkBackend*>(box.backend()), nullptr);
    EXPECT_EQ(box.findControl("btn_no")->text(), wnd->GetLanguageText("message_page", "NoText", 4));
    skinkit::HeadlessDriver(box).click("btn_no");
  });
  ASSERT_TRUE(driver.click("closebtn"));
  driver.settle();
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_EQ(exits.quits, 0);
  EXPECT_TRUE(exits.exits.empty());

  // Escape is ignored; Alt+F4 and the desktop's close request quit at once.
  pressOnWindow(GDK_KEY_Escape, GdkModifierType(0));
  driver.settle();
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_EQ(exits.quits, 0);
  pressOnWindow(GDK_KEY_F4, GDK_MOD1_MASK);
  EXPECT_EQ(exits.quits, 1);
  EXPECT_TRUE(events.has("CrashRate/Close//now"));
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(backend->window())));
  gtk_main_do_event(close);
  gdk_event_free(close);
  EXPECT_EQ(exits.quits, 2);

  driver.settle();
  EXPECT_EQ(glibWarnings, 0);
  wnd.reset();
}

}  // namespace
}  // namespace window_test
