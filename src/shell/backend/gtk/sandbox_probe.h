// Whether WebKit's web-process sandbox can start on this system, asked before it is turned on.
//
// WebKitGTK confines each web process with bubblewrap (its own mount, PID, IPC, network and UTS
// namespaces, a seccomp filter) and gives it the session bus through xdg-dbus-proxy. Where
// bubblewrap cannot make those namespaces (no unprivileged user namespaces: a kernel built
// without them, user.max_user_namespaces at 0, Debian's old kernel.unprivileged_userns_clone at
// 0, an AppArmor policy that refuses them) or a program is missing, every web process dies as
// it starts and the game window stays empty. So the shell runs bubblewrap once itself, the way
// WebKit will, and only turns the sandbox on when that works.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace velkaris::shell::gtk {

// The programs WebKitGTK starts for its sandbox, at the paths Debian's WebKitGTK was built with
// (it looks for neither on PATH).
struct SandboxTools {
  std::string bwrap = "/usr/bin/bwrap";
  std::string dbus_proxy = "/usr/bin/xdg-dbus-proxy";
};

// The check, started at construction and answered by result(), so that bubblewrap runs while
// the caller goes on (making the first web context takes several times as long).
//
// It starts `tools.bwrap` once with the namespaces WebKit asks for (a user namespace comes with
// them for a player who is not root), the root file system bound read-only and fresh /proc and
// /dev, and runs /bin/true inside: a few milliseconds, and it fails exactly where the kernel or
// a security policy would stop WebKit's own bubblewrap. Looking at the sysctls instead would
// miss AppArmor's and SELinux's refusals and a bubblewrap that cannot run at all.
//
// Make and ask it on the thread that starts the engine's processes. Started on a thread of its
// own, its pipe could be made while the engine starts a process there, which would inherit the
// pipe's writing end and keep the check from ever seeing its end.
class SandboxCheck {
 public:
  static constexpr std::chrono::milliseconds kTimeout{5000};

  explicit SandboxCheck(const SandboxTools& tools = {},
                        std::chrono::milliseconds timeout = kTimeout);
  ~SandboxCheck();
  SandboxCheck(const SandboxCheck&) = delete;
  SandboxCheck& operator=(const SandboxCheck&) = delete;

  // Nothing when the sandbox can start; otherwise why not, as a phrase for a line on standard
  // error ("/usr/bin/bwrap is missing", "bwrap failed: No permissions to create new
  // namespace"). Waits for bubblewrap; one that has not ended within the timeout is stopped
  // and counts as failed, so that a broken one cannot hold the client's start for good. Asked
  // again, the same answer.
  std::optional<std::string> result();

 private:
  std::optional<std::string> finish();

  std::chrono::milliseconds timeout_;
  // Bubblewrap and what it writes on standard error, until it has been waited for: -1 once the
  // answer is in `reason_`.
  int pid_ = -1;
  int stderr_fd_ = -1;
  std::optional<std::string> reason_;
};

// The check from start to end.
std::optional<std::string> sandbox_unavailable_reason(const SandboxTools& tools = {});

}  // namespace velkaris::shell::gtk
