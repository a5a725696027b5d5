// The file-system module on Windows: the wide Windows API, with paths converted between UTF-8
// and UTF-16 here, never through the C library's locale, and Windows' path rules written out
// as std::filesystem::path applies them (a drive, "C:", as the root name, then a root
// separator, then names; `/` and `\` both separate, `\` is written).
#include <windows.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "shell/support/file_system.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell {
namespace {

constexpr char kSeparator = '\\';

bool is_separator(char c) { return c == '/' || c == '\\'; }

struct Parts {
  std::string_view root_name;
  std::string_view root_directory;
  std::vector<std::string_view> names;
  bool trailing_separator = false;
};

Parts parts_of(std::string_view path) {
  Parts parts;
  std::size_t at = 0;
  const std::size_t size = path.size();
  // As std::filesystem::path has it here: a drive ("C:") names a root; "\\server" does not,
  // it is a root folder followed by names.
  if (size >= 2 && path[1] == ':') at = 2;
  parts.root_name = path.substr(0, at);
  const std::size_t root_start = at;
  while (at < size && is_separator(path[at])) ++at;
  parts.root_directory = path.substr(root_start, at - root_start);
  while (at < size) {
    const std::size_t start = at;
    while (at < size && !is_separator(path[at])) ++at;
    parts.names.push_back(path.substr(start, at - start));
    if (at < size) {
      while (at < size && is_separator(path[at])) ++at;
      parts.trailing_separator = at == size;
    }
  }
  return parts;
}

std::string with_preferred_separators(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '/') c = kSeparator;
  }
  return out;
}

Error system_error_of(DWORD error) {
  // What std::filesystem says for a missing file, so that messages read the same everywhere.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return make_error(std::generic_category().message(ENOENT));
  }
  return make_error(std::system_category().message(static_cast<int>(error)));
}

// The attributes of what is at `path` (following links), or false with the reason in
// GetLastError().
bool attributes_of(const std::wstring& path, DWORD& attributes) {
  attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

Result<std::wstring> full_path(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (;;) {
    if (size == 0) return system_error_of(GetLastError());
    std::wstring out(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, out.data(), nullptr);
    if (length == 0) return system_error_of(GetLastError());
    if (length < size) {
      out.resize(length);
      return out;
    }
    size = length;  // the path changed between the calls (the current folder did)
  }
}

}  // namespace

NativePath native_path(std::string_view path) { return win32::widen(path); }

std::string join_path(std::string_view base, std::string_view below) {
  const Parts added = parts_of(below);
  const Parts start = parts_of(base);
  const bool absolute = !added.root_name.empty() && !added.root_directory.empty();
  if (absolute || (!added.root_name.empty() && added.root_name != start.root_name)) {
    return std::string(below);
  }
  if (!added.root_directory.empty()) {
    return std::string(start.root_name) + std::string(below.substr(added.root_name.size()));
  }
  std::string out(base);
  if (!start.names.empty() && !start.trailing_separator) out += kSeparator;
  out += below.substr(added.root_name.size());
  return out;
}

std::string normal_path(std::string_view path) {
  if (path.empty()) return {};
  const Parts parts = parts_of(path);
  std::string out = with_preferred_separators(parts.root_name);
  if (!parts.root_directory.empty()) out += kSeparator;
  std::vector<std::string_view> names;
  bool trailing_separator = parts.trailing_separator;
  for (std::size_t i = 0; i < parts.names.size(); ++i) {
    const std::string_view name = parts.names[i];
    const bool last = i + 1 == parts.names.size();
    if (name == ".") {
      // "a/." is "a/": the separator before the dot stays.
      if (last) trailing_separator = true;
    } else if (name == "..") {
      if (!names.empty() && names.back() != "..") {
        names.pop_back();  // "a/b/.." is "a/"
        if (last) trailing_separator = true;
      } else if (parts.root_directory.empty()) {
        names.push_back(name);  // above a relative start ("../a"), kept
        if (last) trailing_separator = false;
      }
      // Above a root folder there is nothing: dropped.
    } else {
      names.push_back(name);
      if (last) trailing_separator = parts.trailing_separator;
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += kSeparator;
    out += names[i];
  }
  // Never after "..": "a/../.." is "..".
  if (trailing_separator && !names.empty() && names.back() != "..") out += kSeparator;
  return out.empty() ? "." : out;
}

bool is_absolute_path(std::string_view path) {
  const Parts parts = parts_of(path);
  return !parts.root_name.empty() && !parts.root_directory.empty();
}

bool has_root(std::string_view path) {
  const Parts parts = parts_of(path);
  return !parts.root_name.empty() || !parts.root_directory.empty();
}

std::string root_of(std::string_view path) {
  const Parts parts = parts_of(path);
  return std::string(
      path.substr(0, parts.root_name.size() + (parts.root_directory.empty() ? 0 : 1)));
}

std::string parent_of(std::string_view path) {
  const Parts parts = parts_of(path);
  if (parts.names.empty()) return std::string(path);
  const std::size_t root_size = parts.root_name.size() + parts.root_directory.size();
  std::size_t end = path.size();
  if (!parts.trailing_separator) end -= parts.names.back().size();
  while (end > root_size && is_separator(path[end - 1])) --end;
  return std::string(path.substr(0, end));
}

std::string file_name_of(std::string_view path) {
  const Parts parts = parts_of(path);
  if (parts.names.empty() || parts.trailing_separator) return {};
  return std::string(parts.names.back());
}

std::string extension_of(std::string_view path) {
  const std::string name = file_name_of(path);
  if (name == "." || name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

bool is_below(std::string_view path, std::string_view folder) {
  const Parts inner = parts_of(path);
  const Parts outer = parts_of(folder);
  if (with_preferred_separators(inner.root_name) != with_preferred_separators(outer.root_name) ||
      inner.root_directory.empty() != outer.root_directory.empty() ||
      inner.names.size() <= outer.names.size()) {
    return false;
  }
  for (std::size_t i = 0; i < outer.names.size(); ++i) {
    if (inner.names[i] != outer.names[i]) return false;
  }
  return true;
}

bool is_folder(const std::string& path) {
  DWORD attributes = 0;
  return attributes_of(native_path(path), attributes) &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<bool> make_folders(const std::string& folder) {
  const std::wstring wide = native_path(folder);
  DWORD attributes = 0;
  if (attributes_of(wide, attributes)) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    return make_error(std::generic_category().message(ENOTDIR));
  }
  const std::string parent = parent_of(folder);
  if (!parent.empty() && parent != folder) {
    Result<bool> made = make_folders(parent);
    if (!made) return made.error();
  }
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  // Made by someone else meanwhile: there, and not by this call.
  if (error == ERROR_ALREADY_EXISTS && is_folder(folder)) return false;
  return system_error_of(error);
}

void make_owner_only(const std::string& folder) { (void)folder; }

void remove_file(const std::string& file) { DeleteFileW(native_path(file).c_str()); }

Result<std::string> real_path(const std::string& path) {
  const std::wstring full = VELKARIS_TRY(full_path(native_path(path)));
  DWORD attributes = 0;
  if (!attributes_of(full, attributes)) return system_error_of(GetLastError());
  return win32::narrow(full);
}

Result<std::string> weakly_real_path(const std::string& path) {
  return win32::narrow(VELKARIS_TRY(full_path(native_path(path))));
}

}  // namespace velkaris::shell
