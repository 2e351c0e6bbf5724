// The demo product "Wayloft": a window that says it runs. Without a display it says so on
// the standard output and ends, so that a headless demo still sees it start.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::puts("Wayloft is running (no display).");
    return 0;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Wayloft");
  gtk_window_set_default_size(GTK_WINDOW(window), 360, 160);
  GtkWidget* label = gtk_label_new("Wayloft is running.");
  gtk_container_add(GTK_CONTAINER(window), label);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
