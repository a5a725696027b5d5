#include "shell/gtk/window.h"

#include <gdk/gdkx.h>

#include <cmath>

#include "shell/gtk/frame_extents.h"
#include "shell/gtk/pixbuf.h"

namespace velkaris::shell::gtk {
namespace {

constexpr guint kModifierMask =
    GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;

int logical(double value) { return static_cast<int>(std::lround(value)); }

guint32 server_time(GdkWindow* window) {
  return GDK_IS_X11_WINDOW(window) ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME;
}

}  // namespace

GameWindow::GameWindow(const WindowSetup& setup, EventSink& sink)
    : label_(setup.config->label),
      sink_(sink),
      config_(*setup.config),
      resizable_(setup.config->resizable),
      maximizable_(setup.config->maximizable) {
  if (config_.theme == Theme::kDark) {
    // GTK 3 has no per-window theme: the one window's dark preference is the application's.
    // It also marks the X window with _GTK_THEME_VARIANT=dark for the window manager's frame.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window_);
  gtk_window_set_title(GTK_WINDOW(window_), config_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), logical(config_.width), logical(config_.height));
  gtk_window_set_resizable(GTK_WINDOW(window_), resizable_ ? TRUE : FALSE);
  gtk_window_set_decorated(GTK_WINDOW(window_), config_.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(GTK_WINDOW(window_), config_.closable ? TRUE : FALSE);
  gtk_window_set_accept_focus(GTK_WINDOW(window_), TRUE);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), config_.focus ? TRUE : FALSE);
  if (setup.icon) {
    if (GdkPixbuf* icon = pixbuf_from_image(*setup.icon)) {
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
      g_object_unref(icon);
    }
  }

  page_ = std::make_unique<PageView>(setup, label_, sink_);
  // A fixed-size window takes the size of its content, so the content asks for the configured
  // size until the window becomes resizable.
  if (!resizable_) {
    gtk_widget_set_size_request(page_->widget(), logical(config_.width), logical(config_.height));
  }
  gtk_container_add(GTK_CONTAINER(window_), page_->widget());
  gtk_widget_show(page_->widget());

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);

  // Realised now so that the window manager hints exist before the first show.
  gtk_widget_realize(window_);
  apply_functions();
}

GameWindow::~GameWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
  page_.reset();
  g_object_unref(window_);
}

void GameWindow::start_loading() { page_->load(config_.url.href()); }

void GameWindow::apply_functions() {
  GdkWindow* window = gdk_window();
  if (window == nullptr) return;
  int functions = GDK_FUNC_MOVE;
  if (resizable_) functions |= GDK_FUNC_RESIZE;
  if (maximizable_) functions |= GDK_FUNC_MAXIMIZE;
  if (config_.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (config_.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(window, static_cast<GdkWMFunction>(functions));
}

Result<void> GameWindow::show() {
  if (!gtk_widget_get_visible(window_)) {
    if (hidden_position_) {
      gtk_window_move(GTK_WINDOW(window_), hidden_position_->first, hidden_position_->second);
    }
    gtk_widget_show(window_);
  }
  return success();
}

Result<void> GameWindow::hide() {
  if (gtk_widget_get_visible(window_)) {
    if (gtk_widget_get_mapped(window_)) {
      int x = 0;
      int y = 0;
      gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
      hidden_position_ = std::make_pair(x, y);
    }
    gtk_widget_hide(window_);
  }
  return success();
}

Result<void> GameWindow::set_position(PhysicalPosition position) {
  // With the default north-west gravity the window manager puts the frame's top-left corner
  // where we ask, which is what the outer position means.
  const int x = position.x / scale();
  const int y = position.y / scale();
  gtk_window_move(GTK_WINDOW(window_), x, y);
  hidden_position_.reset();
  return success();
}

Result<Monitor> GameWindow::current_monitor() {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window());
  if (monitor == nullptr) return make_error("the window is on no monitor");
  return describe_monitor(monitor);
}

Monitor describe_monitor(GdkMonitor* monitor) {
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int factor = gdk_monitor_get_scale_factor(monitor);
  Monitor result;
  if (const char* model = gdk_monitor_get_model(monitor)) result.name = model;
  result.position = {geometry.x * factor, geometry.y * factor};
  result.size = {static_cast<std::uint32_t>(geometry.width * factor),
                 static_cast<std::uint32_t>(geometry.height * factor)};
  result.scale_factor = factor;
  return result;
}

Result<PhysicalSize> GameWindow::outer_size() {
  int width = 0;
  int height = 0;
  if (gtk_widget_get_mapped(window_)) {
    width = gdk_window_get_width(gdk_window());
    height = gdk_window_get_height(gdk_window());
  } else {
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    if (!resizable_) {
      width = std::max(width, logical(config_.width));
      height = std::max(height, logical(config_.height));
    }
  }
  const FrameExtents frame = frame_extents(window_);
  width += frame.left + frame.right;
  height += frame.top + frame.bottom;
  if (width <= 0 || height <= 0) return make_error("the window has no size yet");
  return PhysicalSize{static_cast<std::uint32_t>(width * scale()),
                      static_cast<std::uint32_t>(height * scale())};
}

Result<void> GameWindow::set_maximizable(bool maximizable) {
  maximizable_ = maximizable;
  apply_functions();
  return success();
}

Result<void> GameWindow::maximize() {
  gtk_window_maximize(GTK_WINDOW(window_));
  // Window managers refuse to maximise a fixed-size window; ask again once it is resizable.
  maximize_pending_ = !resizable_ || !maximizable_;
  return success();
}

Result<void> GameWindow::set_resizable(bool resizable) {
  resizable_ = resizable;
  if (resizable) {
    gtk_widget_set_size_request(page_->widget(), -1, -1);
  } else {
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    gtk_widget_set_size_request(page_->widget(), width, height);
  }
  gtk_window_set_resizable(GTK_WINDOW(window_), resizable ? TRUE : FALSE);
  if (resizable && gdk_window() != nullptr) {
    // GTK sends its new size hints only at the next layout; the window manager must see them
    // before any maximise request that follows, so lift the fixed size now.
    GdkGeometry geometry = {};
    geometry.min_width = 1;
    geometry.min_height = 1;
    gdk_window_set_geometry_hints(gdk_window(), &geometry, GDK_HINT_MIN_SIZE);
  }
  apply_functions();
  if (maximize_pending_ && resizable_ && maximizable_) {
    maximize_pending_ = false;
    gtk_window_maximize(GTK_WINDOW(window_));
  }
  return success();
}

Result<void> GameWindow::set_fullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  if (fullscreen) {
    gtk_window_fullscreen(GTK_WINDOW(window_));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(window_));
  }
  return success();
}

Result<std::string> GameWindow::title() const {
  const char* text = gtk_window_get_title(GTK_WINDOW(window_));
  return std::string(text != nullptr ? text : "");
}

Result<void> GameWindow::set_title(std::string_view title) {
  const std::string text(title);
  gtk_window_set_title(GTK_WINDOW(window_), text.c_str());
  return success();
}

Result<bool> GameWindow::is_visible() const {
  // Minimised windows stay "visible" to GTK; only hide() clears it.
  return gtk_widget_get_visible(window_) != FALSE;
}

Result<void> GameWindow::set_foreground() {
  if (!gtk_widget_get_visible(window_)) return success();
  if (!gtk_widget_get_mapped(window_)) {
    // Shown a moment ago and not on screen yet: activate it once the window manager maps it.
    foreground_on_map_ = true;
    return success();
  }
  if ((gdk_window_get_state(gdk_window()) & GDK_WINDOW_STATE_ICONIFIED) != 0) return success();
  if (gtk_window_is_active(GTK_WINDOW(window_))) return success();
  present_now();
  return success();
}

void GameWindow::present_now() {
  gtk_window_present_with_time(GTK_WINDOW(window_), server_time(gdk_window()));
}

gboolean GameWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GameWindow*>(data);
  // The application decides; close_window() destroys the window when the close goes ahead.
  self->sink_.window_event(self->label_, WindowEvent::Kind::kCloseRequested);
  return TRUE;
}

gboolean GameWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GameWindow*>(data);
  // Ctrl+R reloads the page while the window has the focus, as the web view does elsewhere.
  if ((event->state & kModifierMask) == GDK_CONTROL_MASK &&
      gdk_keyval_to_lower(event->keyval) == GDK_KEY_r) {
    self->page_->reload();
    return TRUE;
  }
  return FALSE;
}

gboolean GameWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GameWindow*>(data);
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
    self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  return FALSE;
}

gboolean GameWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<GameWindow*>(data);
  const GdkRectangle now = {event->x, event->y, event->width, event->height};
  const GdkRectangle before = self->last_configure_;
  self->last_configure_ = now;
  if (now.width != before.width || now.height != before.height) {
    self->sink_.window_event(self->label_, WindowEvent::Kind::kResized);
  }
  if (now.x != before.x || now.y != before.y) {
    self->sink_.window_event(self->label_, WindowEvent::Kind::kMoved);
  }
  return FALSE;
}

gboolean GameWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* self = static_cast<GameWindow*>(data);
  self->sink_.window_event(self->label_, WindowEvent::Kind::kFocused);
  return FALSE;
}

gboolean GameWindow::on_map(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GameWindow*>(data);
  if (self->foreground_on_map_) {
    self->foreground_on_map_ = false;
    self->present_now();
  }
  return FALSE;
}

}  // namespace velkaris::shell::gtk
