# Every library comes from a Debian package (scripts/install-deps.sh); nothing is vendored.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrandr)

# easylogging++ ships as a header and a source file; the log library compiles the source once.
find_path(EASYLOGGINGPP_INCLUDE_DIR easylogging++.h REQUIRED)
set(EASYLOGGINGPP_SOURCE "${EASYLOGGINGPP_INCLUDE_DIR}/easylogging++.cc")

# The window toolkit (src/skinkit): GTK 3 with Cairo, Pango and GdkPixbuf; fontconfig for the
# skins' font names; minizip for the zipped skin.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
# The display test of the toolkit clicks through the X server's test extension.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
