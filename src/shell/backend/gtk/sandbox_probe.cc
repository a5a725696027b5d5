#include "shell/backend/gtk/sandbox_probe.h"

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

std::optional<std::string> sandbox_unavailable_reason(const SandboxTools& tools) {
  for (const std::string* program : {&tools.bwrap, &tools.dbus_proxy}) {
    if (access(program->c_str(), X_OK) != 0) return *program + " is missing or not executable";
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
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // No other process is ever given our standard streams or descriptors: the output is read
  // here, and GLib closes every other descriptor in the child.
  const gboolean started = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                        &out, &err, &status, &error);
  std::optional<std::string> reason;
  if (!started) {
    reason = "cannot start " + tools.bwrap + ": " + (error != nullptr ? error->message : "");
  } else if (!g_spawn_check_wait_status(status, nullptr)) {
    const std::string said = first_line(err != nullptr ? err : "");
    const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    reason = "bwrap failed" + (said.empty() ? " (" + how + ")" : ": " + said);
  }
  g_clear_error(&error);
  g_free(out);
  g_free(err);
  return reason;
}

}  // namespace velkaris::shell::gtk
