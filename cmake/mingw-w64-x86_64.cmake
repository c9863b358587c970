# Cross-compiling the Windows programs with mingw-w64 (Debian g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The tests run under wine64; see tests/CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROMCAST_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model of the Debian compiler, so that GoogleTest builds with std::mutex.
find_program(CMAKE_CXX_COMPILER NAMES ${ROMCAST_MINGW_PREFIX}-g++-posix ${ROMCAST_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${ROMCAST_MINGW_PREFIX}-gcc-posix ${ROMCAST_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ROMCAST_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ROMCAST_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: the programs run with no DLL of the compiler beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and test discovery run the programs under Wine, quietly, in a Wine prefix of
# this build directory (made by the build) so that nothing outside it is touched.
# Test scratch files go to the machine's /tmp (drive Z:), as in the native build.
# Debian's wine64 package puts its loader in /usr/lib/wine. wine-run starts a
# program again when Wine itself could not start it.
find_program(ROMCAST_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(ROMCAST_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      ROMCAST_TEST_TMPDIR=Z:/tmp
      ${CMAKE_CURRENT_LIST_DIR}/wine-run ${ROMCAST_WINE})
endif()
