// The file-system module on POSIX systems, and for the headless build: std::filesystem, whose
// narrow paths are the bytes the system uses (UTF-8 on the desktops the client supports).
#include <system_error>

#include "shell/file_system.h"

namespace velkaris::shell {
namespace fs = std::filesystem;

fs::path path_from_utf8(std::string_view text) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

bool is_folder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

Result<bool> make_folders(const fs::path& folder) {
  std::error_code code;
  const bool created = fs::create_directories(folder, code);
  if (code) return make_error(code.message());
  return created;
}

void make_owner_only(const fs::path& folder) {
  std::error_code ignored;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ignored);
}

void remove_file(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

Result<fs::path> real_path(const fs::path& path) {
  std::error_code code;
  fs::path real = fs::canonical(path, code);
  if (code) return make_error(code.message());
  return real;
}

Result<fs::path> weakly_real_path(const fs::path& path) {
  std::error_code code;
  fs::path real = fs::weakly_canonical(path, code);
  if (code) return make_error(code.message());
  return real;
}

}  // namespace velkaris::shell
