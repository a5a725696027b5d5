// The XDG base and user folders, read from the environment as the desktop defines them.
#include "shell/support/base_directories.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/support/file_system.h"
#include "shell/support/regular_file.h"

namespace velkaris::shell {
namespace {

// An empty value counts as unset, like a relative one: its first character is the closing zero,
// not a slash.
std::optional<std::string> env_path(const char* name) {
  const char* value = std::getenv(name);
  // Relative values are invalid by the XDG rules and must be ignored.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  // Copied, because a later change to the environment may invalidate the pointer from getenv.
  return std::string(value);
}

// More than any user-dirs.dirs holds; a larger file is not one.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// A folder from ~/.config/user-dirs.dirs ("XDG_MUSIC_DIR=\"$HOME/Music\"").
std::optional<std::string> user_dir(const std::string& home, const std::string& config,
                                    std::string_view key) {
  const Result<std::string> file =
      read_regular_file(join_path(config, "user-dirs.dirs"), kMaxUserDirsBytes, "user-dirs.dirs");
  // A file that cannot be read is no failure: the caller then uses its fallback folder.
  if (!file) return std::nullopt;
  std::string_view rest = *file;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // Without a final newline `end` is npos, and substr takes everything left as the last line.
    const std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // The prefix test comes first, so back() is never called on an empty line.
    if (line.rfind(std::string(key) + "=\"", 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
    if (value.rfind("$HOME", 0) == 0) {
      // The slashes after $HOME have to go: join_path would take "/Music" as absolute and drop the
      // home folder.
      std::string_view below = std::string_view(value).substr(5);
      while (!below.empty() && below.front() == '/') below.remove_prefix(1);
      return join_path(home, below);
    }
    // Any other value is passed over, and a later line with the same key can still answer.
    if (!value.empty() && value[0] == '/') return value;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> desktop_base_directory(BaseDirectory directory) {
  const std::optional<std::string> home = env_path("HOME");
  // Handled before the check for a home folder, as is kRuntime, so both work without HOME.
  if (directory == BaseDirectory::kTemp) {
    return env_path("TMPDIR").value_or("/tmp");
  }
  if (directory == BaseDirectory::kRuntime) {
    if (auto runtime = env_path("XDG_RUNTIME_DIR")) return *runtime;
    return not_supported("a runtime folder without XDG_RUNTIME_DIR");
  }
  if (!home) return make_error("the home folder is unknown (HOME is not set)");
  const std::string config = env_path("XDG_CONFIG_HOME").value_or(join_path(*home, ".config"));
  const std::string data = env_path("XDG_DATA_HOME").value_or(join_path(*home, ".local/share"));
  // The folder named in user-dirs.dirs wins over the fallback below home; neither is checked for
  // existence.
  auto user = [&](std::string_view key, const char* fallback) -> Result<std::string> {
    if (auto dir = user_dir(*home, config, key)) return *dir;
    return join_path(*home, fallback);
  };
  switch (directory) {
    case BaseDirectory::kHome:
      return *home;
    case BaseDirectory::kConfig:
      return config;
    case BaseDirectory::kData:
    case BaseDirectory::kLocalData:
      return data;
    case BaseDirectory::kCache:
      return env_path("XDG_CACHE_HOME").value_or(join_path(*home, ".cache"));
    case BaseDirectory::kAudio:
      return user("XDG_MUSIC_DIR", "Music");
    case BaseDirectory::kDesktop:
      return user("XDG_DESKTOP_DIR", "Desktop");
    case BaseDirectory::kDocument:
      return user("XDG_DOCUMENTS_DIR", "Documents");
    case BaseDirectory::kDownload:
      return user("XDG_DOWNLOAD_DIR", "Downloads");
    case BaseDirectory::kPicture:
      return user("XDG_PICTURES_DIR", "Pictures");
    case BaseDirectory::kPublic:
      return user("XDG_PUBLICSHARE_DIR", "Public");
    case BaseDirectory::kTemplate:
      return user("XDG_TEMPLATES_DIR", "Templates");
    case BaseDirectory::kVideo:
      return user("XDG_VIDEOS_DIR", "Videos");
    case BaseDirectory::kTemp:
    case BaseDirectory::kRuntime:
      break;
  }
  return make_error("unknown base folder");
}

}  // namespace velkaris::shell
