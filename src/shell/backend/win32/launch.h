// Starting programs with one argument, not waited for.
#pragma once

#include <string>
#include <string_view>

#include "shell/common/result.h"

namespace velkaris::shell::win32 {

// `argument` as one command-line argument: quoted so that the C runtime's and
// CommandLineToArgvW's splitting give it back unchanged, whatever it holds.
std::wstring quote_argument(std::wstring_view argument);

// Starts `program` (found the way CreateProcess finds a program without a path: the
// program's folder, the system folders, the Windows folder, then PATH) and closes its handles.
Result<void> start_program(std::string_view program, std::string_view argument);

// Opens a web address in the player's default browser through the Windows shell: explorer.exe
// by its full path in the Windows folder, never a same-named program that happens to sit next
// to the game or in the working folder (where CreateProcess would look first).
Result<void> open_in_browser(std::string_view address);

}  // namespace velkaris::shell::win32
