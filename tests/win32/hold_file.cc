// Holds a file open, shared with no one, for the installer's tests: as a web engine's process
// that has not yet ended holds a file of the profile folder.
//   hold_file.exe PATH MILLISECONDS
// Makes the file if need be; exit code 1 when it cannot be opened.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  CloseHandle(file);
  return 0;
}
