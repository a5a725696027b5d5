// The file-system module on Windows: the wide Windows API, with paths held in UTF-16 as the
// system keeps them and converted to and from UTF-8 here, never through the C library's
// locale.
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "shell/file_system.h"

namespace velkaris::shell {
namespace fs = std::filesystem;
namespace {

Error system_error_of(DWORD error) {
  // What std::filesystem says for a missing file, so that messages read the same everywhere.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return make_error(std::generic_category().message(ENOENT));
  }
  return make_error(std::system_category().message(static_cast<int>(error)));
}

// The attributes of what is at `path` (following links), or nothing with the reason in
// GetLastError().
bool attributes_of(const fs::path& path, DWORD& attributes) {
  attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

Result<fs::path> full_path(const fs::path& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (;;) {
    if (size == 0) return system_error_of(GetLastError());
    std::wstring out(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, out.data(), nullptr);
    if (length == 0) return system_error_of(GetLastError());
    if (length < size) {
      out.resize(length);
      return fs::path(std::move(out));
    }
    size = length;  // the path changed between the calls (the current folder did)
  }
}

}  // namespace

fs::path path_from_utf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return fs::path(std::move(out));
}

std::string utf8_of(const fs::path& path) {
  const std::wstring& text = path.native();
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

bool is_folder(const fs::path& path) {
  DWORD attributes = 0;
  return attributes_of(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<bool> make_folders(const fs::path& folder) {
  DWORD attributes = 0;
  if (attributes_of(folder, attributes)) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    return make_error(std::generic_category().message(ENOTDIR));
  }
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) VELKARIS_TRY(make_folders(parent));
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  // Made by someone else meanwhile, or "C:\a\" after "C:\a": there, and not by this call.
  if (error == ERROR_ALREADY_EXISTS && is_folder(folder)) return false;
  return system_error_of(error);
}

void make_owner_only(const fs::path& folder) { (void)folder; }

void remove_file(const fs::path& file) { DeleteFileW(file.c_str()); }

Result<fs::path> real_path(const fs::path& path) {
  fs::path full = VELKARIS_TRY(full_path(path));
  DWORD attributes = 0;
  if (!attributes_of(full, attributes)) return system_error_of(GetLastError());
  return full;
}

Result<fs::path> weakly_real_path(const fs::path& path) { return full_path(path); }

}  // namespace velkaris::shell
