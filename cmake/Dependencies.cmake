# Every library comes from a Debian package (scripts/install-deps.sh); nothing is vendored.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The distributable's build: Debian's OpenSSL, SQLite and minizip archives and a libcurl of its
# own (dist/build-curl.sh) are linked in, so the program needs only the baseline's libraries.
if(WAYLOFT_DIST_CURL_PREFIX)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  find_package(OpenSSL REQUIRED)
  find_package(CURL REQUIRED CONFIG PATHS "${WAYLOFT_DIST_CURL_PREFIX}" NO_DEFAULT_PATH)
endif()

pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrandr)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)

# easylogging++ ships as a header and a source file; the log library compiles the source once.
find_path(EASYLOGGINGPP_INCLUDE_DIR easylogging++.h REQUIRED)
set(EASYLOGGINGPP_SOURCE "${EASYLOGGINGPP_INCLUDE_DIR}/easylogging++.cc")

# The window toolkit (src/skinkit): GTK 3 with Cairo, Pango and GdkPixbuf; fontconfig for the
# skins' font names; minizip for the zipped skin.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZLIB_FOR_DIST REQUIRED IMPORTED_TARGET zlib)
# The display test of the toolkit clicks through the X server's test extension.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)

# tinyxml2 and jsoncpp have no static archive in Debian: dist/build-small-libs.sh builds them
# from Debian's source packages, so the distributable carries no shared library.
if(WAYLOFT_DIST_SMALL_LIBS_PREFIX)
  foreach(module IN ITEMS TINYXML2:tinyxml2 JSONCPP:jsoncpp)
    string(REPLACE ":" ";" parts "${module}")
    list(GET parts 0 module)
    list(GET parts 1 name)
    set_target_properties(PkgConfig::${module} PROPERTIES
      INTERFACE_LINK_LIBRARIES "${WAYLOFT_DIST_SMALL_LIBS_PREFIX}/lib/lib${name}.a"
      INTERFACE_INCLUDE_DIRECTORIES "${WAYLOFT_DIST_SMALL_LIBS_PREFIX}/include"
      INTERFACE_LINK_DIRECTORIES "" INTERFACE_LINK_OPTIONS "")
  endforeach()
endif()

if(WAYLOFT_DIST_CURL_PREFIX)
  foreach(archive IN ITEMS SQLITE3:sqlite3 MINIZIP:minizip)
    string(REPLACE ":" ";" parts "${archive}")
    list(GET parts 0 module)
    list(GET parts 1 name)
    find_library(${module}_ARCHIVE NAMES lib${name}.a REQUIRED)
    set_target_properties(PkgConfig::${module} PROPERTIES
      INTERFACE_LINK_LIBRARIES "${${module}_ARCHIVE};PkgConfig::ZLIB_FOR_DIST;Threads::Threads;m;dl")
  endforeach()
endif()
