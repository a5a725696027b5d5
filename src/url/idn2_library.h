// libidn2's conversion to ASCII, however this build reaches the library. On Linux the program
// links the system's libidn2. On Windows no system library does UTS #46 the way browsers do on
// every supported version, and libidn2's licence (LGPL-3+) asks that a player can replace it:
// there it is a DLL beside the program, loaded at run time, so that the program itself imports
// nothing but Windows' own DLLs and still runs without it (see idn2_library_win32.cc).
#pragma once

namespace velkaris::url::detail {

// What idn2_to_ascii_8z returns when libidn2 cannot be had at all: a final failure, like any
// error code the conversion itself gives.
inline constexpr int kIdn2Unavailable = -10000;

// idn2_to_ascii_8z: on IDN2_OK, *output is a string for free_idn2_output.
int idn2_to_ascii_8z_call(const char* input, char** output, int flags);
void free_idn2_output(char* output);

}  // namespace velkaris::url::detail
