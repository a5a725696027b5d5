// The game window: a GtkWindow holding one web view, and the window operations on it. The
// runtime owns it and destroys it to close it; everything else the window and its page observe
// goes to the event sink under the window's label.
#include "shell/backend/gtk/window.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "shell/backend/gtk/frame_extents.h"
#include "shell/backend/gtk/monitors.h"
#include "shell/backend/gtk/page_menu.h"
#include "shell/backend/gtk/pixbuf.h"
#include "shell/backend/gtk/webview.h"

namespace velkaris::shell::gtk {
namespace {

constexpr guint kModifierMask =
    GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;

int logical(double value) { return static_cast<int>(std::lround(value)); }

guint32 server_time(GdkWindow* window) {
  return GDK_IS_X11_WINDOW(window) ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME;
}

// Every window operation holds one of these: the requests it made go to the X server when it
// returns. An operation started from a hotkey runs inside GDK's X event filter, whose requests
// GDK does not flush on its own, and a handler may block the loop between two operations (a
// pause, say); the window manager must see each request now, in the order it was made.
class FlushOnReturn {
 public:
  FlushOnReturn() = default;
  ~FlushOnReturn() { gdk_display_flush(gdk_display_get_default()); }
  FlushOnReturn(const FlushOnReturn&) = delete;
  FlushOnReturn& operator=(const FlushOnReturn&) = delete;
};

class GameWindow final : public BackendWindow {
 public:
  // Creates the window hidden, at its configured logical size, and its web view, and starts
  // loading the configured page.
  GameWindow(const WindowSetup& setup, EventSink& sink, PageViewHost host)
      : label_(setup.config->label), sink_(sink), config_(*setup.config) {
    state_.resizable = config_.resizable;
    state_.maximizable = config_.maximizable;
    state_.minimizable = config_.minimizable;
    state_.closable = config_.closable;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), config_.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), logical(config_.width),
                                logical(config_.height));
    gtk_window_set_resizable(GTK_WINDOW(window_), state_.resizable ? TRUE : FALSE);
    gtk_window_set_decorated(GTK_WINDOW(window_), config_.decorations ? TRUE : FALSE);
    gtk_window_set_deletable(GTK_WINDOW(window_), config_.closable ? TRUE : FALSE);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), TRUE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), config_.focus ? TRUE : FALSE);
    page_ = std::make_unique<PageView>(setup, label_, sink_, std::move(host));
    // A fixed-size window takes the size of its content, so the content asks for the
    // configured size until the window becomes resizable.
    if (!state_.resizable) {
      gtk_widget_set_size_request(page_->widget(), logical(config_.width), logical(config_.height));
    }
    gtk_container_add(GTK_CONTAINER(window_), page_->widget());
    gtk_widget_show(page_->widget());
    // The web engine starts its processes and fetches the page while the rest of the window is
    // made here and the client sets up: the first page is what start-up waits for.
    page_->load(config_.url.href());
    if (config_.theme == Theme::kDark) {
      // GTK 3 has no per-window theme: the one window's dark preference is the application's.
      // It also marks the X window with _GTK_THEME_VARIANT=dark for the window manager's frame,
      // and the engine passes it on to pages as prefers-color-scheme. Set after the load has
      // begun, because GTK parses its whole theme again for it (10-20 ms): the engine sends
      // the change to the web process behind the load request, long before the page's first
      // response can arrive there, so the page's first script already sees the dark scheme.
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    }

    // An installed client's icon is in the desktop's icon theme under the program's name: the
    // window takes it from there, so the launcher, the task switcher and the title bar show the
    // same picture at every size. Where the theme lacks it (a build tree), the built-in bitmap.
    const char* themed_icon = g_get_prgname();
    if (themed_icon != nullptr &&
        gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), themed_icon)) {
      gtk_window_set_icon_name(GTK_WINDOW(window_), themed_icon);
    } else if (setup.icon) {
      if (GdkPixbuf* icon = pixbuf_from_image(*setup.icon)) {
        gtk_window_set_icon(GTK_WINDOW(window_), icon);
        g_object_unref(icon);
      }
    }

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

  ~GameWindow() override {
    // The window's handlers and the page's go first: taking the window down (its focus, its
    // unmapping, the web view stopping a load) must report nothing. The page object lets go of
    // its view, which the window still holds until it is destroyed.
    g_signal_handlers_disconnect_by_data(window_, this);
    drop_popup();
    page_.reset();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
  }

  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  Result<void> show() override {
    const FlushOnReturn flush;
    if (!gtk_widget_get_visible(window_)) {
      if (state_.hidden_position) {
        gtk_window_move(GTK_WINDOW(window_), state_.hidden_position->first,
                        state_.hidden_position->second);
      }
      gtk_widget_show(window_);
    }
    return success();
  }

  Result<void> hide() override {
    const FlushOnReturn flush;
    if (gtk_widget_get_visible(window_)) {
      // Wayland tells a window nothing of where it is, and lets it choose nothing either.
      if (gtk_widget_get_mapped(window_) && on_x11()) {
        int x = 0;
        int y = 0;
        gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
        state_.hidden_position = std::make_pair(x, y);
      }
      gtk_widget_hide(window_);
    }
    return success();
  }

  Result<void> set_position(PhysicalPosition outer_top_left) override {
    const FlushOnReturn flush;
    if (!on_x11()) {
      return make_error("a window cannot place itself on a Wayland display: the compositor does");
    }
    // With the default north-west gravity the window manager puts the frame's top-left corner
    // where we ask, which is what the outer position means.
    gtk_window_move(GTK_WINDOW(window_), outer_top_left.x / scale(), outer_top_left.y / scale());
    state_.hidden_position.reset();
    return success();
  }

  Result<Monitor> current_monitor() override {
    const FlushOnReturn flush;
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window());
    if (monitor == nullptr) return make_error("the window is on no monitor");
    return describe_monitor(monitor);
  }

  Result<PhysicalSize> outer_size() override {
    const FlushOnReturn flush;
    int width = 0;
    int height = 0;
    if (gtk_widget_get_mapped(window_)) {
      width = gdk_window_get_width(gdk_window());
      height = gdk_window_get_height(gdk_window());
    } else {
      gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
      if (!state_.resizable) {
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

  Result<void> apply(WindowFlag flag, bool value) override {
    const FlushOnReturn flush;
    switch (flag) {
      case WindowFlag::kMaximizable:
        state_.maximizable = value;
        break;
      case WindowFlag::kMinimizable:
        state_.minimizable = value;
        break;
      case WindowFlag::kResizable:
        set_resizable(value);
        break;
      case WindowFlag::kClosable:
        state_.closable = value;
        gtk_window_set_deletable(GTK_WINDOW(window_), value ? TRUE : FALSE);
        break;
      case WindowFlag::kDecorated:
        gtk_window_set_decorated(GTK_WINDOW(window_), value ? TRUE : FALSE);
        break;
    }
    apply_functions();
    return success();
  }

  Result<void> maximize() override {
    const FlushOnReturn flush;
    gtk_window_maximize(GTK_WINDOW(window_));
    // Window managers refuse to maximise a fixed-size window; ask again once it is resizable.
    state_.maximize_pending = !state_.resizable || !state_.maximizable;
    return success();
  }

  Result<void> minimize() override {
    const FlushOnReturn flush;
    gtk_window_iconify(GTK_WINDOW(window_));
    return success();
  }

  Result<void> unminimize() override {
    const FlushOnReturn flush;
    if (!gtk_widget_get_mapped(window_) ||
        (gdk_window_get_state(gdk_window()) & GDK_WINDOW_STATE_ICONIFIED) == 0) {
      return success();
    }
    // As the taskbar brings a window back: in front and active. (Deiconified alone, it stays
    // iconified until the window manager answers, and a foreground request meanwhile is lost.)
    present_now();
    return success();
  }

  Result<void> unmaximize() override {
    const FlushOnReturn flush;
    state_.maximize_pending = false;
    gtk_window_unmaximize(GTK_WINDOW(window_));
    return success();
  }

  void set_resizable(bool resizable) {
    state_.resizable = resizable;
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
    if (state_.maximize_pending && state_.resizable && state_.maximizable) {
      state_.maximize_pending = false;
      apply_functions();
      gtk_window_maximize(GTK_WINDOW(window_));
    }
  }

  Result<bool> is_fullscreen() override {
    const FlushOnReturn flush;
    return state_.fullscreen;
  }

  Result<void> set_fullscreen(bool fullscreen) override {
    const FlushOnReturn flush;
    state_.fullscreen = fullscreen;
    if (fullscreen) {
      gtk_window_fullscreen(GTK_WINDOW(window_));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(window_));
    }
    return success();
  }

  Result<std::string> title() override {
    const FlushOnReturn flush;
    const char* text = gtk_window_get_title(GTK_WINDOW(window_));
    return std::string(text != nullptr ? text : "");
  }

  Result<void> set_title(std::string_view title) override {
    const FlushOnReturn flush;
    const std::string text(title);
    gtk_window_set_title(GTK_WINDOW(window_), text.c_str());
    return success();
  }

  Result<bool> is_visible() override {
    const FlushOnReturn flush;
    // Minimised windows stay "visible" to GTK; only hide() clears it.
    return gtk_widget_get_visible(window_) != FALSE;
  }

  Result<void> set_foreground() override {
    const FlushOnReturn flush;
    if (!gtk_widget_get_visible(window_)) return success();
    if (!gtk_widget_get_mapped(window_)) {
      // Shown a moment ago and not on screen yet: activate it once the window manager maps it.
      state_.foreground_on_map = true;
      return success();
    }
    if ((gdk_window_get_state(gdk_window()) & GDK_WINDOW_STATE_ICONIFIED) != 0) return success();
    if (gtk_window_is_active(GTK_WINDOW(window_))) return success();
    present_now();
    return success();
  }

  Result<WindowInfo> info() override {
    const FlushOnReturn flush;
    const PhysicalSize outer = VELKARIS_TRY(outer_size());
    return window_info(window_, config_, state_, outer);
  }

  Result<Rect> webview_bounds() override {
    const FlushOnReturn flush;
    GtkAllocation allocation;
    gtk_widget_get_allocation(page_->widget(), &allocation);
    const int factor = scale();
    return Rect{{allocation.x * factor, allocation.y * factor},
                {static_cast<std::uint32_t>(std::max(allocation.width, 0) * factor),
                 static_cast<std::uint32_t>(std::max(allocation.height, 0) * factor)}};
  }

  Result<void> eval(std::string_view script) override {
    const FlushOnReturn flush;
    return page_->eval(script);
  }

  Result<void> reload(std::string_view script) override {
    const FlushOnReturn flush;
    return page_->reload(script);
  }

  Result<std::string> url() override {
    const FlushOnReturn flush;
    return page_->url();
  }

  Result<void> with_native(const std::function<void(NativeWebView&)>& function) override {
    const FlushOnReturn flush;
    return page_->with_native(function);
  }

  Result<void> toggle_devtools() override {
    const FlushOnReturn flush;
    page_->toggle_devtools();
    return success();
  }

  Result<void> popup_menu(const PageMenu& menu, std::optional<PhysicalPosition> position) override {
    const FlushOnReturn flush;
    GdkWindow* window = gdk_window();
    if (window == nullptr || !gtk_widget_get_visible(window_)) {
      return make_error("menus pop up over a shown window only");
    }
    const int factor = scale();
    GdkRectangle at = {0, 0, 1, 1};
    if (position) {
      GtkAllocation view;
      gtk_widget_get_allocation(page_->widget(), &view);
      at.x = view.x + position->x / factor;
      at.y = view.y + position->y / factor;
    } else {
      GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
      gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), &at.x, &at.y, nullptr);
    }
    // One page menu is open at a time: the last one goes, with its items, when the next comes.
    drop_popup();
    popup_ = build_page_menu(menu, sink_);
    gtk_menu_attach_to_widget(GTK_MENU(popup_), window_, nullptr);
    return pop_up_page_menu(popup_, window, at);
  }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GameWindow*>(data);
    // The application decides; the runtime destroys the window when the close goes ahead.
    self->sink_.window_event(self->label_, WindowEvent::Kind::kCloseRequested);
    return TRUE;
  }

  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<GameWindow*>(data);
    // Ctrl+R reloads the page while the window has the focus, as the web view does elsewhere
    // (and, as the tray's refresh does, loads the page that failed or hung anew).
    if ((event->state & kModifierMask) == GDK_CONTROL_MASK &&
        gdk_keyval_to_lower(event->keyval) == GDK_KEY_r) {
      (void)self->page_->reload(std::nullopt);
      return TRUE;
    }
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<GameWindow*>(data);
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
      self->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    return FALSE;
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<GameWindow*>(data);
    const GdkRectangle now = {event->x, event->y, event->width, event->height};
    const GdkRectangle before = self->state_.last_configure;
    self->state_.last_configure = now;
    if (now.width != before.width || now.height != before.height) {
      self->sink_.window_event(self->label_, WindowEvent::Kind::kResized);
    }
    if (now.x != before.x || now.y != before.y) {
      self->sink_.window_event(self->label_, WindowEvent::Kind::kMoved);
    }
    return FALSE;
  }

  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* self = static_cast<GameWindow*>(data);
    self->sink_.window_event(self->label_, WindowEvent::Kind::kFocused);
    return FALSE;
  }

  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GameWindow*>(data);
    if (self->state_.foreground_on_map) {
      self->state_.foreground_on_map = false;
      self->present_now();
    }
    return FALSE;
  }

  GdkWindow* gdk_window() const { return gtk_widget_get_window(window_); }

  void drop_popup() {
    if (popup_ == nullptr) return;
    gtk_widget_destroy(popup_);
    g_object_unref(popup_);
    popup_ = nullptr;
  }
  int scale() const { return gtk_widget_get_scale_factor(window_); }
  bool on_x11() const { return GDK_IS_X11_DISPLAY(gtk_widget_get_display(window_)); }

  // What the window manager may do with the window (its maximise, resize... buttons).
  void apply_functions() {
    GdkWindow* window = gdk_window();
    if (window == nullptr) return;
    int functions = GDK_FUNC_MOVE;
    if (state_.resizable) functions |= GDK_FUNC_RESIZE;
    if (state_.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (state_.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (state_.closable) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(window, static_cast<GdkWMFunction>(functions));
  }

  void present_now() {
    gtk_window_present_with_time(GTK_WINDOW(window_), server_time(gdk_window()));
  }

  std::string label_;
  EventSink& sink_;
  const WindowConfig& config_;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<PageView> page_;
  WindowState state_;
  GtkWidget* popup_ = nullptr;  // the menu a page popped up last
};

}  // namespace

Result<std::unique_ptr<BackendWindow>> create_game_window(const WindowSetup& setup, EventSink& sink,
                                                          PageViewHost host) {
  if (setup.config == nullptr) return make_error("no window configuration");
  auto window = std::make_unique<GameWindow>(setup, sink, std::move(host));
  if (setup.config->visible) (void)window->show();
  return std::unique_ptr<BackendWindow>(std::move(window));
}

}  // namespace velkaris::shell::gtk
