#include "shell/support/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velkaris::shell {
namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int open_for_reading(const std::string& path) {
  return _wopen(native_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int status_of(int fd, FileStatus& status) { return _fstat64(fd, &status); }
bool is_regular(const FileStatus& status) { return (status.st_mode & _S_IFMT) == _S_IFREG; }
long read_some(int fd, char* buffer, std::size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(size));
}
void close_file(int fd) { _close(fd); }
#else
using FileStatus = struct stat;
int open_for_reading(const std::string& path) {
  // Without O_NONBLOCK opening a FIFO waits for a writer, and the event loop with it.
  return ::open(native_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}
int status_of(int fd, FileStatus& status) { return ::fstat(fd, &status); }
bool is_regular(const FileStatus& status) { return S_ISREG(status.st_mode); }
long read_some(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }
void close_file(int fd) { ::close(fd); }
#endif

std::string reason(int error) { return std::generic_category().message(error); }

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) close_file(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<std::string> read_regular_file(const std::string& path, std::size_t max_bytes,
                                      std::string_view shown_name) {
  const std::string shown(shown_name);
  OpenFile file(open_for_reading(path));
  if (file.fd() < 0) {
    const int error = errno;
    // Windows does not open a folder at all ("permission denied"); say what it is instead.
    if (is_folder(path)) {
      return make_error(shown + " is not a regular file");
    }
    return make_error("cannot open " + shown + ": " + reason(error));
  }
  FileStatus status{};
  if (status_of(file.fd(), status) != 0) {
    return make_error("cannot read " + shown + ": " + reason(errno));
  }
  if (!is_regular(status)) return make_error(shown + " is not a regular file");
  auto too_large = [&] {
    return make_error(shown + " is larger than the limit of " + std::to_string(max_bytes) +
                      " bytes");
  };
  if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > max_bytes) {
    return too_large();
  }
  // Read up to one byte past the bound: a file that grew after fstat is refused as well.
  std::string content(static_cast<std::size_t>(status.st_size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) {
      if (content.size() > max_bytes) return too_large();
      content.resize(std::min(content.size() * 2, max_bytes + 1));
    }
    const long got = read_some(file.fd(), content.data() + filled, content.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error("cannot read " + shown + ": " + reason(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return content;
}

}  // namespace velkaris::shell
