#include "shell/win32/launch.h"

#include <windows.h>

#include "shell/win32/text.h"

namespace velkaris::shell::win32 {

std::wstring quote_argument(std::wstring_view argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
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
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

Result<void> start_program(std::string_view program, std::string_view argument) {
  if (program.empty() || program.find_first_of(" \t\"") != std::string_view::npos) {
    return make_error("invalid program name \"" + std::string(program) + "\"");
  }
  std::wstring command_line = widen(program) + L" " + quote_argument(widen(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return make_error("cannot start " + std::string(program) + " (error " +
                      std::to_string(GetLastError()) + ")");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return success();
}

}  // namespace velkaris::shell::win32
