#include "shell/backend/gtk/sandbox_probe.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace velkaris::shell::gtk {
namespace {

// The first line of what the program wrote, for a message of one line.
std::string first_line(std::string_view text) {
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
  std::string_view line = text.substr(0, text.find('\n'));
  constexpr std::size_t kMaxLine = 200;  // a message line, not a dump of the tool's output
  return std::string(line.substr(0, kMaxLine));
}

void reap(int pid, int* status) {
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

SandboxCheck::SandboxCheck(const SandboxTools& tools, std::chrono::milliseconds timeout)
    : timeout_(timeout) {
  for (const std::string* program : {&tools.bwrap, &tools.dbus_proxy}) {
    if (access(program->c_str(), X_OK) != 0) {
      reason_ = *program + " is missing or not executable";
      return;
    }
  }
  std::string bwrap = tools.bwrap;
  gchar* argv[] = {bwrap.data(),
                   const_cast<gchar*>("--unshare-pid"),
                   const_cast<gchar*>("--unshare-ipc"),
                   const_cast<gchar*>("--unshare-net"),
                   const_cast<gchar*>("--unshare-uts"),
                   const_cast<gchar*>("--die-with-parent"),
                   const_cast<gchar*>("--ro-bind"),
                   const_cast<gchar*>("/"),
                   const_cast<gchar*>("/"),
                   const_cast<gchar*>("--proc"),
                   const_cast<gchar*>("/proc"),
                   const_cast<gchar*>("--dev"),
                   const_cast<gchar*>("/dev"),
                   const_cast<gchar*>("--"),
                   const_cast<gchar*>("/bin/true"),
                   nullptr};
  GPid pid = 0;
  gint stderr_fd = -1;
  GError* error = nullptr;
  // No other process is ever given our standard streams or descriptors: standard error comes
  // back here, and GLib closes every other descriptor in the child. The parent keeps only the
  // reading end, closed in every program the engine starts after this.
  const gboolean started = g_spawn_async_with_pipes(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL |
                               G_SPAWN_STDOUT_TO_DEV_NULL),
      nullptr, nullptr, &pid, nullptr, nullptr, &stderr_fd, &error);
  if (!started) {
    reason_ = "cannot start " + tools.bwrap + ": " + (error != nullptr ? error->message : "");
    g_clear_error(&error);
    return;
  }
  fcntl(stderr_fd, F_SETFD, FD_CLOEXEC);
  pid_ = pid;
  stderr_fd_ = stderr_fd;
}

SandboxCheck::~SandboxCheck() {
  if (pid_ < 0) return;
  // Never asked: the answer is not needed, so neither is the wait.
  close(stderr_fd_);
  kill(pid_, SIGKILL);
  int status = 0;
  reap(pid_, &status);
}

std::optional<std::string> SandboxCheck::result() {
  if (pid_ >= 0) reason_ = finish();
  return reason_;
}

std::optional<std::string> SandboxCheck::finish() {
  std::string said;
  bool timed_out = false;
  const gint64 deadline = g_get_monotonic_time() +
                          std::chrono::duration_cast<std::chrono::microseconds>(timeout_).count();
  for (;;) {
    const gint64 left_ms = (deadline - g_get_monotonic_time() + 999) / 1000;
    if (left_ms <= 0) {
      timed_out = true;
      break;
    }
    pollfd readable{.fd = stderr_fd_, .events = POLLIN, .revents = 0};
    const int ready = poll(&readable, 1, static_cast<int>(left_ms));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      timed_out = true;
      break;
    }
    if (ready < 0) break;
    char buffer[512];
    const ssize_t got = read(stderr_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;                 // the end, or nothing more to read
    constexpr std::size_t kKept = 4096;  // the first line is all that is reported
    if (said.size() < kKept) said.append(buffer, static_cast<std::size_t>(got));
  }
  close(stderr_fd_);
  stderr_fd_ = -1;
  int status = 0;
  bool reaped = false;
  if (timed_out) {
    // Out of time with bubblewrap itself already ended (something it started still holds its
    // standard error): its own status is the answer.
    reaped = waitpid(pid_, &status, WNOHANG) == pid_;
    if (!reaped) kill(pid_, SIGKILL);
  }
  if (!reaped) reap(pid_, &status);
  pid_ = -1;
  if (timed_out && !reaped) {
    return "bwrap did not end within " + std::to_string(timeout_.count()) + " ms";
  }
  if (g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
  const std::string line = first_line(said);
  const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status));
  return "bwrap failed" + (line.empty() ? " (" + how + ")" : ": " + line);
}

std::optional<std::string> sandbox_unavailable_reason(const SandboxTools& tools) {
  return SandboxCheck(tools).result();
}

}  // namespace velkaris::shell::gtk
