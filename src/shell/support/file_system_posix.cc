// The file-system module on POSIX systems, and for the headless build: std::filesystem, whose
// narrow paths are the bytes the system uses (UTF-8 on the desktops the client supports).
#include <filesystem>
#include <system_error>

#include "shell/support/file_system.h"

namespace velkaris::shell {
namespace {

namespace fs = std::filesystem;

// Going through char8_t makes the path class read the text as UTF-8 on every platform; plain char
// would mean the platform's own narrow encoding.
fs::path path_of(std::string_view text) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string text_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

NativePath native_path(std::string_view path) { return NativePath(path); }

std::string join_path(std::string_view base, std::string_view below) {
  return text_of(path_of(base) / path_of(below));
}

std::string normal_path(std::string_view path) {
  // make_preferred changes nothing where the slash is already the preferred separator.
  return text_of(path_of(path).lexically_normal().make_preferred());
}

bool is_absolute_path(std::string_view path) { return path_of(path).is_absolute(); }

bool has_root(std::string_view path) { return path_of(path).has_root_path(); }

std::string root_of(std::string_view path) { return text_of(path_of(path).root_path()); }

std::string parent_of(std::string_view path) { return text_of(path_of(path).parent_path()); }

std::string file_name_of(std::string_view path) { return text_of(path_of(path).filename()); }

std::string extension_of(std::string_view path) { return text_of(path_of(path).extension()); }

// Compares whole names, so "/a/bc" is not below "/a/b", as a comparison of characters would have
// it. A folder is not below itself. Neither path is normalised here, so a ".." would be compared
// as a name like the others.
bool is_below(std::string_view path_text, std::string_view folder_text) {
  const fs::path path = path_of(path_text);
  const fs::path folder = path_of(folder_text);
  auto part = path.begin();
  for (const fs::path& folder_part : folder) {
    if (folder_part.empty()) continue;  // after a trailing separator
    if (part == path.end() || *part != folder_part) return false;
    ++part;
  }
  while (part != path.end() && part->empty()) ++part;
  // Something must be left after the folder's names. For "/a/b/" against "/a/b" only the empty
  // part after the last separator is, and that was skipped.
  return part != path.end();
}

bool is_folder(const std::string& path) {
  std::error_code ignored;
  // With an error code passed in, a failed lookup returns false instead of throwing.
  return fs::is_directory(path_of(path), ignored);
}

Result<bool> make_folders(const std::string& folder) {
  std::error_code code;
  const bool created = fs::create_directories(path_of(folder), code);
  // Checked before `created`, which is false both on failure and when the folder was there
  // already.
  if (code) return make_error(code.message());
  return created;
}

void make_owner_only(const std::string& folder) {
  std::error_code ignored;
  // Replaces the whole mode with read, write and search for the owner (0700); what is inside the
  // folder keeps its own mode.
  fs::permissions(path_of(folder), fs::perms::owner_all, fs::perm_options::replace, ignored);
}

void remove_file(const std::string& file) {
  std::error_code ignored;
  // A symbolic link is removed itself, not the file it points to.
  fs::remove(path_of(file), ignored);
}

Result<std::string> real_path(const std::string& path) {
  std::error_code code;
  // canonical fails unless the whole path exists; weakly_real_path is the one for a path whose end
  // is still to be made.
  const fs::path real = fs::canonical(path_of(path), code);
  if (code) return make_error(code.message());
  return text_of(real);
}

Result<std::string> weakly_real_path(const std::string& path) {
  std::error_code code;
  const fs::path real = fs::weakly_canonical(path_of(path), code);
  if (code) return make_error(code.message());
  return text_of(real);
}

}  // namespace velkaris::shell
