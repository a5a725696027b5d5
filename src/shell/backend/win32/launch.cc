/*
 * Builds a Windows command line from a program and one argument and starts it without waiting.
 * Both starters quote the argument with quote_argument and end in start_process, which returns an
 * error naming the program on failure. start_program leaves finding the executable to
 * CreateProcess, while open_in_browser hands over a full path.
 */
#include "shell/backend/win32/launch.h"

#include <windows.h>

#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {

std::wstring quote_argument(std::wstring_view argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  // A run of backslashes is held back until the next character shows how to write it: one
  // backslash before a quote goes out as 1 * 2 + 1 = 3, then the quote.
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them; then each one must be doubled.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote follows, so a trailing run is doubled as well.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

namespace {

// `application`: the program's full path, or null to let CreateProcess search for the first
// word of `command_line`.
Result<void> start_process(const wchar_t* application, std::wstring command_line,
                           std::string_view name) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the by-value string.
  if (!CreateProcessW(application, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return make_error("cannot start " + std::string(name) + " (error " +
                      std::to_string(GetLastError()) + ")");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return success();
}

}  // namespace

Result<void> start_program(std::string_view program, std::string_view argument) {
  // The name goes in unquoted, so a space, tab or quote would change where the first word ends.
  if (program.empty() || program.find_first_of(" \t\"") != std::string_view::npos) {
    return make_error("invalid program name \"" + std::string(program) + "\"");
  }
  return start_process(nullptr, widen(program) + L" " + quote_argument(widen(argument)), program);
}

Result<void> open_in_browser(std::string_view address) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  // Given too small a buffer, the call returns the size it needs.
  if (length == 0 || length >= MAX_PATH) {
    return make_error("cannot find the Windows folder (error " + std::to_string(GetLastError()) +
                      ")");
  }
  const std::wstring explorer = std::wstring(folder, length) + L"\\explorer.exe";
  return start_process(explorer.c_str(),
                       quote_argument(explorer) + L" " + quote_argument(widen(address)),
                       "explorer.exe");
}

}  // namespace velkaris::shell::win32
