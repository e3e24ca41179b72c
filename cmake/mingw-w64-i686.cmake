# Cross toolchain: 32-bit Windows programs from Linux with MinGW-w64.
# The posix-threads compilers are the ones whose libstdc++ has std::mutex,
# which GoogleTest needs. Elsewhere (a Windows host with MinGW) the plain
# names are used and tests run natively.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_TRIPLE i686-w64-mingw32)
if(CMAKE_HOST_WIN32)
  set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++)
else()
  set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
  set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
  # Tests run under Wine through the build's own wrapper (written by the
  # top-level CMakeLists), which gives them the build's Wine prefix.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
