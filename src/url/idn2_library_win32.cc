// libidn2 on Windows: libidn2-0.dll from the program's own folder, loaded at the first non-ASCII
// host and kept for the life of the process. Only that folder and System32 are searched, so a
// DLL of the same name in the current folder or on PATH is never picked up. Without the DLL, or
// with one that lacks the two entry points, such hosts fail to parse (kIdn2Unavailable) and the
// program runs on: ASCII hosts never need it.
#include <windows.h>

#include <string>

#include "url/idn2_library.h"

namespace velkaris::url::detail {
namespace {

constexpr wchar_t kLibraryName[] = L"libidn2-0.dll";

using ToAscii = int (*)(const char*, char**, int);
using Free = void (*)(void*);

struct Idn2Library {
  ToAscii to_ascii = nullptr;
  Free free = nullptr;
};

std::wstring program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

Idn2Library load() {
  Idn2Library library;
  const std::wstring folder = program_folder();
  if (folder.empty()) return library;
  // Its own imports (Windows' C runtime) come from System32 only.
  HMODULE module = LoadLibraryExW((folder + kLibraryName).c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return library;
  auto to_ascii = reinterpret_cast<ToAscii>(
      reinterpret_cast<void*>(GetProcAddress(module, "idn2_to_ascii_8z")));
  auto free = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(module, "idn2_free")));
  if (to_ascii == nullptr || free == nullptr) return library;
  library.to_ascii = to_ascii;
  library.free = free;
  return library;
}

const Idn2Library& library() {
  static const Idn2Library loaded = load();
  return loaded;
}

}  // namespace

int idn2_to_ascii_8z_call(const char* input, char** output, int flags) {
  *output = nullptr;
  if (library().to_ascii == nullptr) return kIdn2Unavailable;
  return library().to_ascii(input, output, flags);
}

// The string was allocated by the DLL's C runtime: only the DLL may free it.
void free_idn2_output(char* output) {
  if (output != nullptr && library().free != nullptr) library().free(output);
}

}  // namespace velkaris::url::detail
