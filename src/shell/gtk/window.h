// The game window: a GtkWindow holding one web view, and the window operations on it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/backend.h"
#include "shell/gtk/webview.h"

namespace velkaris::shell::gtk {

// A monitor in physical pixels (GDK reports logical ones and the scale factor).
Monitor describe_monitor(GdkMonitor* monitor);

class GameWindow {
 public:
  // Creates the window hidden, at its configured logical size, and its web view; the page
  // starts loading with start_loading().
  GameWindow(const WindowSetup& setup, EventSink& sink);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  const std::string& label() const { return label_; }
  PageView& page() { return *page_; }
  void start_loading();

  Result<void> show();
  Result<void> hide();
  Result<void> set_position(PhysicalPosition position);
  Result<Monitor> current_monitor();
  Result<PhysicalSize> outer_size();
  Result<bool> is_maximizable() const { return maximizable_; }
  Result<void> set_maximizable(bool maximizable);
  Result<void> maximize();
  Result<void> set_resizable(bool resizable);
  Result<bool> is_fullscreen() const { return fullscreen_; }
  Result<void> set_fullscreen(bool fullscreen);
  Result<std::string> title() const;
  Result<void> set_title(std::string_view title);
  Result<bool> is_visible() const;
  Result<void> set_foreground();
  // What pages read about the window, in physical pixels.
  Result<WindowInfo> info();
  Result<void> unmaximize();
  // The web view's area within the window's client area.
  Result<Rect> webview_bounds();

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_in(GtkWidget* widget, GdkEventFocus* event, gpointer self);
  static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer self);

  GdkWindow* gdk_window() const { return gtk_widget_get_window(window_); }
  int scale() const { return gtk_widget_get_scale_factor(window_); }
  // What the window manager may do with the window (its maximise, resize... buttons).
  void apply_functions();
  void present_now();

  std::string label_;
  EventSink& sink_;
  const WindowConfig& config_;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<PageView> page_;

  bool resizable_;
  bool maximizable_;
  // Asked for while the window could not be maximised yet (fixed size): done once it can.
  bool maximize_pending_ = false;
  // The state asked for last, updated from the window manager's answers, so that two quick
  // toggles in a row act on what the player will see.
  bool fullscreen_ = false;
  bool foreground_on_map_ = false;
  // Where the window was when it was hidden: window managers forget it across unmap/map.
  std::optional<std::pair<int, int>> hidden_position_;
  GdkRectangle last_configure_ = {0, 0, 0, 0};
};

}  // namespace velkaris::shell::gtk
