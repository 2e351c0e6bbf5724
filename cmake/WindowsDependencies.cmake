# The Windows build's libraries, from the prefix scripts/build-windows-deps.sh filled
# (WAYLOFT_WINDOWS_DEPS), under the names the Linux build's packages give them, so that each
# folder's CMakeLists stays the same for both.
find_package(Threads REQUIRED)
# zlib's archive, not its DLL: the program is one file that needs only the system's DLLs.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(CURL CONFIG REQUIRED)
find_package(tinyxml2 CONFIG REQUIRED)
find_package(jsoncpp CONFIG REQUIRED)
find_package(ZLIB REQUIRED)

add_library(PkgConfig::TINYXML2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::TINYXML2 INTERFACE tinyxml2::tinyxml2)
add_library(PkgConfig::JSONCPP INTERFACE IMPORTED)
target_link_libraries(PkgConfig::JSONCPP INTERFACE jsoncpp_static)

find_library(MINIZIP_LIBRARY minizip REQUIRED)
find_path(MINIZIP_INCLUDE_DIR unzip.h PATH_SUFFIXES minizip REQUIRED)
add_library(PkgConfig::MINIZIP INTERFACE IMPORTED)
target_include_directories(PkgConfig::MINIZIP INTERFACE "${MINIZIP_INCLUDE_DIR}")
target_link_libraries(PkgConfig::MINIZIP INTERFACE "${MINIZIP_LIBRARY}" ZLIB::ZLIB)

find_path(EASYLOGGINGPP_INCLUDE_DIR easylogging++.h REQUIRED)
set(EASYLOGGINGPP_SOURCE "${EASYLOGGINGPP_INCLUDE_DIR}/easylogging++.cc")

# One static executable: the C and C++ runtimes and winpthreads linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
# The published program is judged by its download: our code is compiled for size (its time goes
# to the network, the disk and the system's drawing, not to its own loops), each function and
# datum in a section of its own so that the ones nothing refers to are dropped, and the symbols
# and the runtime's debugging information (about 2.5 MB) are left out. The test build keeps
# them for debugging under Wine.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options($<$<CONFIG:Release>:-ffunction-sections> $<$<CONFIG:Release>:-fdata-sections>)
add_link_options($<$<CONFIG:Release>:-Wl,--gc-sections> $<$<CONFIG:Release>:-s>)
# Windows 7 is the oldest system the calls used here exist on.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
  _POSIX_THREAD_SAFE_FUNCTIONS)  # localtime_r and gmtime_r of the mingw runtime
