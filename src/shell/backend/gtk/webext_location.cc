#include "shell/backend/gtk/webext_location.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "shell/common/fatal.h"

#ifndef VELKARIS_WEBEXT_INSTALLED_DIR
#error "VELKARIS_WEBEXT_INSTALLED_DIR: the extension folder relative to the installed program"
#endif
#ifndef VELKARIS_WEBEXT_BUILD_DIR
#error "VELKARIS_WEBEXT_BUILD_DIR: the extension folder relative to the built program"
#endif
#ifndef VELKARIS_WEBEXT_FILE
#error "VELKARIS_WEBEXT_FILE names the extension's file"
#endif

namespace velkaris::shell::gtk {
namespace {

// The real path: a symbolic link to the program (a launcher in another folder, an alternative)
// must not move where its extension is looked for.
std::optional<std::filesystem::path> program_dir() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program.parent_path();
}

bool readable_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), R_OK) == 0;
}

std::optional<std::filesystem::path> find_web_extension_dir() {
  const std::optional<std::filesystem::path> program = program_dir();
  if (!program) {
    const std::string line = program_message(
        "cannot read the program's own path (/proc/self/exe), so the host bridge's web extension "
        "cannot be found: pages get no service rights\n");
    std::fputs(line.c_str(), stderr);
    return std::nullopt;
  }
  const std::filesystem::path installed_dir =
      (*program / VELKARIS_WEBEXT_INSTALLED_DIR).lexically_normal();
  if (readable_file(installed_dir / VELKARIS_WEBEXT_FILE)) return installed_dir;
  // The build tree's folder sits in the tree's top folder, beside its CMakeCache.txt. Without
  // that mark the program is not in a build tree, and a folder at the same relative place (two
  // levels above an installed /usr/bin/velkaris: /webext) is none of ours to load code from.
  const std::filesystem::path build_dir = (*program / VELKARIS_WEBEXT_BUILD_DIR).lexically_normal();
  if (readable_file(build_dir.parent_path() / "CMakeCache.txt") &&
      readable_file(build_dir / VELKARIS_WEBEXT_FILE)) {
    return build_dir;
  }
  const std::string installed = installed_dir / VELKARIS_WEBEXT_FILE;
  const std::string built = build_dir / VELKARIS_WEBEXT_FILE;
  const std::string line =
      program_message("the host bridge's web extension is missing or unreadable (looked for " +
                      installed + " and " + built + "): pages get no service rights\n");
  std::fputs(line.c_str(), stderr);
  return std::nullopt;
}

}  // namespace

const std::optional<std::filesystem::path>& web_extension_dir() {
  static const std::optional<std::filesystem::path> dir = find_web_extension_dir();
  return dir;
}

}  // namespace velkaris::shell::gtk
