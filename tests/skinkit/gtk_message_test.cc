// The display's plain message box on a private Xvfb display: a GTK message dialog over the
// window with the text, no caption and one OK button; the call returns once it is answered.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gtk_sample_display.h"

namespace {

using namespace skinkit;

struct SeenDialog {
  std::string text, title;
  bool modalOverWindow = false;
  std::vector<int> responses;
};

GtkWidget* messageDialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data)) found = GTK_WIDGET(item->data);
  }
  g_list_free(windows);
  return found;
}

TEST(GtkMessage, PlainMessageShowsTheTextAndReturnsOnOk) {
  skinkit_test::GtkSampleDisplay screen;
  ASSERT_TRUE(screen.ok()) << "Xvfb or GTK did not start";
  Application& app = screen.app();
  skinkit_test::RecordingWindow window(app, "Main.xml");
  ASSERT_TRUE(window.create(nullptr, "Sample"));
  window.show();

  SeenDialog seen;
  bool mapped = false;
  int ticks = 0;
  // Answers the dialog as a user would once it is on the screen; after 10 s it answers
  // whatever is there, so that the call always returns.
  const unsigned answerer = app.loop().addTimer(50, [&] {
    GtkWidget* dialog = messageDialog();
    const bool late = ++ticks > 200;
    if (!dialog || (!gtk_widget_get_mapped(dialog) && !late)) return;
    mapped = gtk_widget_get_mapped(dialog);
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    seen.text = text ? text : "";
    g_free(text);
    const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
    seen.title = title ? title : "";
    seen.modalOverWindow = gtk_window_get_modal(GTK_WINDOW(dialog)) && gtk_window_get_transient_for(GTK_WINDOW(dialog));
    for (const int response : {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL, GTK_RESPONSE_CLOSE, GTK_RESPONSE_YES}) {
      if (gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)) seen.responses.push_back(response);
    }
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  });
  window.showPlainMessage("Start Wayloft from its desktop shortcut.");
  app.loop().removeTimer(answerer);

  EXPECT_TRUE(mapped) << "the dialog never reached the screen";
  EXPECT_EQ(seen.text, "Start Wayloft from its desktop shortcut.");
  EXPECT_EQ(seen.title, "");
  EXPECT_TRUE(seen.modalOverWindow);
  EXPECT_EQ(seen.responses, std::vector<int>{GTK_RESPONSE_OK});
}

}  // namespace
