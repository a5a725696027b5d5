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

#include <optional>
#include <string>

namespace velkaris::shell::gtk {

// The programs WebKitGTK starts for its sandbox, at the paths Debian's WebKitGTK was built with
// (it looks for neither on PATH).
struct SandboxTools {
  std::string bwrap = "/usr/bin/bwrap";
  std::string dbus_proxy = "/usr/bin/xdg-dbus-proxy";
};

// Nothing when the sandbox can start; otherwise why not, as a phrase for a line on standard
// error ("/usr/bin/bwrap is missing", "bwrap failed: No permissions to create new namespace").
//
// The check starts `tools.bwrap` once with the namespaces WebKit asks for (a user namespace
// comes with them for a player who is not root), the root file system bound read-only and
// fresh /proc and /dev, and runs /bin/true inside: a few milliseconds, and it fails exactly
// where the kernel or a security policy would stop WebKit's own bubblewrap. Looking at the
// sysctls instead would miss AppArmor's and SELinux's refusals and a bubblewrap that cannot
// run at all.
std::optional<std::string> sandbox_unavailable_reason(const SandboxTools& tools = {});

}  // namespace velkaris::shell::gtk
