// Runs under Wine: every argument, quoted for a command line, must come back unchanged from
// CommandLineToArgvW (which is how the C runtime and most programs split their command line).
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "shell/backend/win32/launch.h"

int main() {
  const std::wstring cases[] = {
      L"https://play.velkaris.com/vlks/",
      L"https://play.velkaris.com/a b?c=\"d\"&e=f#g",
      L"",
      L"ends with a backslash\\",
      L"two before a quote\\\\\"",
      L"\\\\server\\share\\",
      L"\"",
      L"tab\there",
      L"中文 地址",
  };
  int failed = 0;
  for (const std::wstring& argument : cases) {
    const std::wstring line = L"program " + velkaris::shell::win32::quote_argument(argument);
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
    const bool ok = parsed != nullptr && count == 2 && argument == parsed[1];
    if (!ok) {
      ++failed;
      std::fwprintf(stderr, L"FAIL: [%ls] became %d argument(s) via [%ls]\n", argument.c_str(),
                    count, line.c_str());
    }
    LocalFree(parsed);
  }
  std::printf("%d passed, %d failed\n", static_cast<int>(std::size(cases)) - failed, failed);
  return failed == 0 ? 0 : 1;
}
