#include "shell/backend/gtk/launch.h"

#include <glib.h>

#include <string>

namespace velkaris::shell::gtk {

Result<void> start_program(std::string_view program, std::string_view argument) {
  std::string program_text(program);
  std::string argument_text(argument);
  gchar* argv[] = {program_text.data(), argument_text.data(), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child
  // that it reaps at once, so nothing is left to wait for.
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    std::string message = "could not start " + program_text + ": " +
                          (error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return make_error(std::move(message));
  }
  return success();
}

}  // namespace velkaris::shell::gtk
