# The whole program for 64-bit Windows: Debian's mingw-w64 (posix threads) with the prefix
# of Windows libraries (Qt 6, libsodium, SQLite, Brotli, WOFF2) named by
# HOLLMAR_MINGW_PREFIX (cache variable or environment; scripts/mingw-prefix unpacks it).
# Qt's own toolchain file in the prefix sets the compilers and search paths.
if(NOT HOLLMAR_MINGW_PREFIX)
  set(HOLLMAR_MINGW_PREFIX "$ENV{HOLLMAR_MINGW_PREFIX}")
endif()
if(NOT HOLLMAR_MINGW_PREFIX OR NOT EXISTS "${HOLLMAR_MINGW_PREFIX}/lib/cmake/Qt6/qt.toolchain.cmake")
  message(FATAL_ERROR "HOLLMAR_MINGW_PREFIX ('${HOLLMAR_MINGW_PREFIX}') is not a MinGW Qt prefix "
                      "(bash scripts/mingw-prefix prints one)")
endif()
# try_compile projects read this file again: hand them the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HOLLMAR_MINGW_PREFIX)
set(ENV{HOLLMAR_MINGW_PREFIX} "${HOLLMAR_MINGW_PREFIX}")
include("${HOLLMAR_MINGW_PREFIX}/lib/cmake/Qt6/qt.toolchain.cmake")

# Test programs run under Wine; windows/wine-run finds the Qt and runtime DLLs through
# HOLLMAR_MINGW_PREFIX.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run --qt=${HOLLMAR_MINGW_PREFIX})

# pkg-config sees only the prefix's and mingw-w64's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${HOLLMAR_MINGW_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
