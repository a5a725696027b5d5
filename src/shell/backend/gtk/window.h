// The game window: a GtkWindow holding one web view, made for the runtime, which owns it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <utility>

#include "shell/backend/backend.h"
#include "shell/backend/gtk/webview.h"

namespace velkaris::shell::gtk {

// Creates the window and its web view: hidden at its configured logical size, shown at once
// when the configuration says so, and its page loading. Destroying it destroys both without a
// word to `sink`.
Result<std::unique_ptr<BackendWindow>> create_game_window(const WindowSetup& setup, EventSink& sink,
                                                          PageViewHost host);

// What the game window keeps itself because GTK cannot tell it, or not yet.
struct WindowState {
  // What the window manager may offer the player (apply_functions()).
  bool resizable = false;
  bool maximizable = false;
  bool minimizable = false;
  bool closable = false;
  // Asked for while the window could not be maximised yet (fixed size): done once it can.
  bool maximize_pending = false;
  // The state asked for last, updated from the window manager's answers, so that two quick
  // toggles in a row act on what the player will see.
  bool fullscreen = false;
  bool foreground_on_map = false;
  // Where the window was when it was hidden: window managers forget it across unmap/map.
  std::optional<std::pair<int, int>> hidden_position;
  GdkRectangle last_configure = {0, 0, 0, 0};
};

// What pages read about the window (window_info.cc), in physical pixels. `outer_size` is the
// window's, frame included, as the window operation of that name reports it.
WindowInfo window_info(GtkWidget* window, const WindowConfig& config, const WindowState& state,
                       PhysicalSize outer_size);

}  // namespace velkaris::shell::gtk
