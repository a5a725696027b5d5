#include "shell/support/profile_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "shell/support/file_system.h"

#ifdef _WIN32
#include <process.h>
#define VELKARIS_GETPID _getpid
#else
#include <unistd.h>
#define VELKARIS_GETPID getpid
#endif

namespace velkaris::shell {
namespace {

Error folder_error(std::string_view what, const std::error_code& code) {
  return make_error(std::string(what) + ": " + code.message());
}

// Writes a page's worth of bytes and closes the file: a full disk shows at the latest when the
// data is flushed on close.
Result<void> write_probe(const std::string& file) {
#ifdef _WIN32
  FILE* out = _wfopen(native_path(file).c_str(), L"wbx");
#else
  FILE* out = std::fopen(native_path(file).c_str(), "wbx");
#endif
  if (out == nullptr) {
    return folder_error("cannot create a file in it",
                        std::error_code(errno, std::generic_category()));
  }
  static const char kPage[4096] = {};
  bool written = std::fwrite(kPage, 1, sizeof kPage, out) == sizeof kPage;
  int saved_errno = written ? 0 : errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    saved_errno = errno;
  }
  remove_file(file);
  if (!written) {
    return folder_error("cannot write a file in it",
                        std::error_code(saved_errno, std::generic_category()));
  }
  return success();
}

}  // namespace

Result<void> prepare_profile_folder_on_disk(const std::string& folder) {
  Result<bool> created = make_folders(folder);
  if (!created) return make_error("cannot create it: " + created.error().message);
  if (!is_folder(folder)) {
    return folder_error("it is not a folder", std::make_error_code(std::errc::not_a_directory));
  }
  // Cookies and saved logins live here: nobody else on the machine should read them.
  if (*created) make_owner_only(folder);
  return write_probe(
      join_path(folder, ".velkaris-write-check-" + std::to_string(VELKARIS_GETPID())));
}

std::string unusable_profile_message(const Texts& texts, const std::string& folder,
                                     std::string_view reason) {
  return fill_text(texts.unusable_profile, {{"folder", folder}, {"reason", reason}});
}

}  // namespace velkaris::shell
