# Cross-compiles the Windows client (64-bit) with Debian's mingw-w64 (POSIX threads flavour).
#
#   cmake -B build/win32 -G Ninja --toolchain cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DVELKARIS_BACKEND=win32
#
# Everything is linked statically against the compiler's runtime, so that programs import only
# DLLs that every Windows has. The client program itself is a GUI-subsystem executable
# (-mwindows, in VELKARIS_WIN32_GUI_LINK_OPTIONS for the program's target only, since console
# programs such as the compiler checks and the tests must keep their console); it keeps a
# plain main(), which mingw-w64's start-up code calls in either subsystem.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-ranlib CACHE FILEPATH "")

# The C libraries Debian packages only for Linux (PCRE2, the Brotli decoder, libidn2), built
# for Windows from Debian's sources by scripts/build-win32-deps. The project points
# pkg-config at their .pc files (see the top-level CMakeLists.txt).
set(VELKARIS_WIN32_DEPS "${CMAKE_SOURCE_DIR}/build/win32-deps/${_mingw}" CACHE PATH
    "Prefix of the Windows builds of PCRE2, Brotli and libidn2 (scripts/build-win32-deps)")
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} "${VELKARIS_WIN32_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 APIs (per-monitor DPI awareness v2, dark title bars) are looked up at run time;
# the headers only need to declare them.
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A release is what players download: optimised for size, each function and datum in its own
# section so that the linker drops what nothing reaches, and stripped. (Set as the cache entries
# themselves: CMake would add its own -O3 after any *_FLAGS_RELEASE_INIT.)
set(_lean "-Os -DNDEBUG -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_RELEASE "${_lean}" CACHE STRING "Flags of the C compiler in release builds")
set(CMAKE_CXX_FLAGS_RELEASE "${_lean}" CACHE STRING "Flags of the C++ compiler in release builds")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-s -Wl,--gc-sections" CACHE STRING
    "Flags of the linker in release builds")
set(VELKARIS_WIN32_GUI_LINK_OPTIONS -mwindows)

# nlohmann/json is header-only and the same for every target; share the host's copy without
# putting the host's whole /usr/include (glibc's headers) on the cross compiler's path.
if(NOT CMAKE_IN_TRY_COMPILE AND EXISTS /usr/include/nlohmann/json.hpp)
  set(_stage "${CMAKE_BINARY_DIR}/host-header-only")
  file(MAKE_DIRECTORY "${_stage}/include" "${_stage}/cmake")
  if(NOT EXISTS "${_stage}/include/nlohmann")
    file(CREATE_LINK /usr/include/nlohmann "${_stage}/include/nlohmann" SYMBOLIC)
  endif()
  file(WRITE "${_stage}/cmake/nlohmann_jsonConfig.cmake"
       "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
       "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
       "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
       "    INTERFACE_INCLUDE_DIRECTORIES \"${_stage}/include\")\n"
       "endif()\n")
  file(WRITE "${_stage}/cmake/nlohmann_jsonConfigVersion.cmake"
       "set(PACKAGE_VERSION 3.11.2)\n"
       "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(nlohmann_json_DIR "${_stage}/cmake" CACHE PATH "" FORCE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${_stage}")
endif()
