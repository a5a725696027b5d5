#include "shell/profile_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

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
Result<void> write_probe(const std::filesystem::path& file) {
#ifdef _WIN32
  FILE* out = _wfopen(file.c_str(), L"wbx");
#else
  FILE* out = std::fopen(file.c_str(), "wbx");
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
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  if (!written) {
    return folder_error("cannot write a file in it",
                        std::error_code(saved_errno, std::generic_category()));
  }
  return success();
}

}  // namespace

Result<void> prepare_profile_folder_on_disk(const std::filesystem::path& folder) {
  std::error_code code;
  const bool created = std::filesystem::create_directories(folder, code);
  if (code) return folder_error("cannot create it", code);
  if (!std::filesystem::is_directory(folder, code)) {
    return folder_error("it is not a folder",
                        code ? code : std::make_error_code(std::errc::not_a_directory));
  }
  if (created) {
    // Cookies and saved logins live here: nobody else on the machine should read them.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, code);
  }
  return write_probe(folder / (".velkaris-write-check-" + std::to_string(VELKARIS_GETPID())));
}

std::string folder_text(const std::filesystem::path& folder) {
  const std::u8string utf8 = folder.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string unusable_profile_message(const std::filesystem::path& folder, std::string_view reason) {
  const std::string where = folder_text(folder);
  std::string text = "无法使用游戏数据文件夹：\n" + where + "\n原因：" + std::string(reason) +
                     "\n\nVelkaris 在这个文件夹里保存登录信息和游戏设置。请确认它可以写入、"
                     "磁盘没有满，然后重新启动 Velkaris。\n\n"
                     "The game data folder cannot be used:\n" +
                     where + "\nReason: " + std::string(reason) +
                     "\nVelkaris keeps your login and game settings there. Make sure it is "
                     "writable and the disk is not full, then start Velkaris again.";
  return text;
}

}  // namespace velkaris::shell
