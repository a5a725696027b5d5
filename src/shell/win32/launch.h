// Starting programs with one argument, not waited for.
#pragma once

#include <string>
#include <string_view>

#include "shell/result.h"

namespace velkaris::shell::win32 {

// `argument` as one command-line argument: quoted so that the C runtime's and
// CommandLineToArgvW's splitting give it back unchanged, whatever it holds.
std::wstring quote_argument(std::wstring_view argument);

// Starts `program` (found the way CreateProcess finds a program without a path: the
// program's folder, the system folders, the Windows folder, then PATH) and closes its handles.
Result<void> start_program(std::string_view program, std::string_view argument);

}  // namespace velkaris::shell::win32
