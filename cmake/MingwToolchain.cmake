# Cross-compiling for Windows with Debian's mingw-w64 (posix threads). WAYLOFT_MINGW_TRIPLET picks
# the target: i686-w64-mingw32 (the 32-bit program, the default) or x86_64-w64-mingw32 (tests on a
# host whose kernel cannot run 32-bit programs). WAYLOFT_WINDOWS_DEPS is the prefix that
# scripts/build-windows-deps.sh filled.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)
if(NOT WAYLOFT_MINGW_TRIPLET)
  set(WAYLOFT_MINGW_TRIPLET i686-w64-mingw32)
endif()
set(WAYLOFT_MINGW_TRIPLET "${WAYLOFT_MINGW_TRIPLET}" CACHE STRING "mingw-w64 target triplet")
if(WAYLOFT_MINGW_TRIPLET MATCHES "^i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
endif()
set(CMAKE_C_COMPILER ${WAYLOFT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WAYLOFT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WAYLOFT_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${WAYLOFT_MINGW_TRIPLET} ${WAYLOFT_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
