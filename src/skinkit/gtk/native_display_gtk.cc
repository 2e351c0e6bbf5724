/*
 * Binds the general display functions to GTK: connecting goes through initGtk, text setup installs
 * the font aliases, and windows get a GtkBackend.
 */
#include "skinkit/application.h"
#include "skinkit/backend/gtk_backend.h"
#include "skinkit/backend/native_display.h"
#include "skinkit/font_table.h"

namespace skinkit {

Backend nativeBackend() { return Backend::Gtk; }
bool connectNativeDisplay() { return initGtk(); }
void prepareText() { installFontAliases(); }
std::unique_ptr<WindowBackend> createNativeBackend(WindowEvents& events) { return std::make_unique<GtkBackend>(events); }

}  // namespace skinkit
