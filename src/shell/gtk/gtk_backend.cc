// The Linux desktop backend: GTK 3 + WebKitGTK 4.1 on X11.
//
// What it supports:
//  [x] window: created hidden at its logical size; not resizable / not maximisable through
//      size hints and window-manager functions; dark theme preference; icon; title
//  [x] operations in physical pixels: monitor (geometry x scale), outer size with the frame
//      (asked of the window manager before the first map), move, show/hide (position kept
//      across hide), maximise (repeated once the window becomes resizable), full screen,
//      title, visibility, bring to the foreground (visible, not minimised, not active only)
//  [x] close requests go to the application; close_window destroys and reports kDestroyed;
//      the window's focus, move and resize are reported too (file drops are not)
//  [x] web view: persistent profile in $XDG_DATA_HOME/<identifier>, cache in
//      $XDG_CACHE_HOME/<identifier>, SQLite cookies; dark background before the first paint;
//      page scripts at document start in every frame; started/finished page loads;
//      fire-and-forget script evaluation; URL; mute through the native web view; Ctrl+R
//      reloads; no zoom shortcuts
//  [x] tray: XEmbed GtkStatusIcon with press/release of left, right, middle; menu popped up
//      on the right-button press; check items tick before their menu event; tooltip; icon.
//      No enter/move/leave events (GtkStatusIcon reports none). No StatusNotifierItem.
//  [x] hotkeys: X key grabs on the root window with Caps/Num Lock variants, BadAccess as an
//      error, no auto-repeat, releases; Esc grabs released while one of our dialogs is open
//  [x] message dialogs: title, text, icon, custom buttons (first default), Esc = dismissed;
//      blocking on the loop thread (nested loop), non-blocking for the loop from tasks
//  [x] programs started from PATH without a shell, not waited for; worker-thread tasks
#include "shell/gtk/gtk_backend.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <thread>

#include "shell/gtk/launch.h"

namespace velkaris::shell {

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<gtk::GtkBackend>(); }

namespace gtk {

GtkBackend::GtkBackend() = default;

GtkBackend::~GtkBackend() {
  dialogs_.reset();
  windows_.clear();
  hotkeys_.reset();
  tray_.reset();
}

Result<void> GtkBackend::init(EventSink& sink, const Context& context) {
  sink_ = &sink;
  // X11 only: hotkeys and the XEmbed tray have no Wayland counterpart in GTK 3.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("cannot open the X display (is DISPLAY set?)");
  }
  g_set_prgname("velkaris");
  app_name_ = context.config.product_name;
  if (!context.config.product_name.empty()) {
    g_set_application_name(context.config.product_name.c_str());
  }
  loop_.adopt_current_thread();
  tray_ = std::make_unique<Tray>(sink);
  hotkeys_ = std::make_unique<Hotkeys>(sink);
  dialogs_ = std::make_unique<Dialogs>(loop_, *hotkeys_);
  return success();
}

int GtkBackend::run_loop() {
  return loop_.run([this] { sink_->loop_ready(); });
}

void GtkBackend::quit(int exit_code) { loop_.quit(exit_code); }

std::optional<std::filesystem::path> GtkBackend::local_data_dir() {
  const char* dir = g_get_user_data_dir();
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  return std::filesystem::path(dir);
}

Result<GameWindow*> GtkBackend::find(std::string_view label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return make_error("no window labelled " + std::string(label));
  return found->second.get();
}

template <class Op>
auto GtkBackend::with_window(std::string_view label, Op op)
    -> decltype(op(std::declval<GameWindow&>())) {
  GameWindow* window = VELKARIS_TRY(find(label));
  auto result = op(*window);
  // Operations started from a hotkey's X event filter are not flushed by GDK on its own; the
  // window manager must see each request now, in order.
  gdk_display_flush(gdk_display_get_default());
  return result;
}

Result<void> GtkBackend::create_window(const WindowSetup& setup) {
  if (setup.config == nullptr) return make_error("no window configuration");
  if (windows_.contains(setup.config->label)) {
    return make_error("a window labelled " + setup.config->label + " exists already");
  }
  auto window = std::make_unique<GameWindow>(setup, *sink_);
  GameWindow& created = *window;
  windows_.emplace(setup.config->label, std::move(window));
  if (setup.config->visible) (void)created.show();
  created.start_loading();
  return success();
}

Result<void> GtkBackend::close_window(std::string_view label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return make_error("no window labelled " + std::string(label));
  // Off the screen at once, destroyed once the events already queued for it (page loads that
  // arrived while a close question was open, say) have been handled against a live window.
  (void)found->second->hide();
  gdk_display_flush(gdk_display_get_default());
  loop_.post([this, name = found->first] {
    auto window = windows_.find(name);
    if (window == windows_.end()) return;
    windows_.erase(window);
    sink_->window_event(name, WindowEvent::Kind::kDestroyed);
  });
  return success();
}

Result<void> GtkBackend::show(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.show(); });
}
Result<void> GtkBackend::hide(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.hide(); });
}
Result<void> GtkBackend::set_position(std::string_view label, PhysicalPosition position) {
  return with_window(label, [&](GameWindow& w) { return w.set_position(position); });
}
Result<Monitor> GtkBackend::current_monitor(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.current_monitor(); });
}
Result<PhysicalSize> GtkBackend::outer_size(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.outer_size(); });
}
Result<bool> GtkBackend::is_maximizable(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.is_maximizable(); });
}
Result<void> GtkBackend::set_maximizable(std::string_view label, bool maximizable) {
  return with_window(label, [&](GameWindow& w) { return w.set_maximizable(maximizable); });
}
Result<void> GtkBackend::maximize(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.maximize(); });
}
Result<void> GtkBackend::set_resizable(std::string_view label, bool resizable) {
  return with_window(label, [&](GameWindow& w) { return w.set_resizable(resizable); });
}
Result<bool> GtkBackend::is_fullscreen(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.is_fullscreen(); });
}
Result<void> GtkBackend::set_fullscreen(std::string_view label, bool fullscreen) {
  return with_window(label, [&](GameWindow& w) { return w.set_fullscreen(fullscreen); });
}
Result<std::string> GtkBackend::title(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.title(); });
}
Result<void> GtkBackend::set_title(std::string_view label, std::string_view title) {
  return with_window(label, [&](GameWindow& w) { return w.set_title(title); });
}
Result<bool> GtkBackend::is_visible(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.is_visible(); });
}
Result<void> GtkBackend::set_foreground(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.set_foreground(); });
}

Result<void> GtkBackend::eval(std::string_view label, std::string_view script) {
  return with_window(label, [&](GameWindow& w) { return w.page().eval(script); });
}
Result<std::string> GtkBackend::url(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.page().url(); });
}
Result<void> GtkBackend::with_native(std::string_view label,
                                     const std::function<void(NativeWebView&)>& function) {
  return with_window(label, [&](GameWindow& w) { return w.page().with_native(function); });
}

Result<std::uint64_t> GtkBackend::create_menu_item(const MenuItemSpec& spec) {
  return tray_->create_item(spec);
}
Result<std::uint64_t> GtkBackend::create_menu(const std::vector<std::uint64_t>& items) {
  return tray_->create_menu(items);
}
Result<void> GtkBackend::create_tray(const TraySpec& spec) { return tray_->create_icon(spec); }

Result<void> GtkBackend::register_shortcut(const Shortcut& shortcut) {
  return hotkeys_->add(shortcut);
}

Result<DialogOutcome> GtkBackend::show_message_dialog(const MessageDialog& dialog) {
  return dialogs_->show(dialog);
}

Result<void> GtkBackend::start_program(std::string_view program, std::string_view argument) {
  return gtk::start_program(program, argument);
}

void GtkBackend::spawn_task(std::function<void()> task) { std::thread(std::move(task)).detach(); }

void GtkBackend::sleep(std::chrono::milliseconds duration) {
  // X and GTK events queue up meanwhile and are handled once the loop runs again.
  std::this_thread::sleep_for(duration);
}

void GtkBackend::write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace gtk
}  // namespace velkaris::shell
