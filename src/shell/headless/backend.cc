// The headless Backend. Operation names used in the call log and for fault injection:
//   app.init, app.local_data_dir, app.quit,
//   window.create, window.close, window.show, window.hide, window.set_position,
//   window.current_monitor, window.outer_size, window.is_maximizable, window.set_maximizable,
//   window.maximize, window.set_resizable, window.is_fullscreen, window.set_fullscreen,
//   window.title, window.set_title, window.is_visible, window.set_foreground,
//   webview.eval, webview.url, webview.with_native, native.set_muted,
//   menu_item.create, check_menu_item.create, menu.create, tray.create,
//   shortcut.register, dialog.show, program.start, task.spawn, sleep, stderr.write,
//   window.info, monitor.list, monitor.primary, cursor.position, window.unmaximize,
//   webview.bounds, webview.toggle_devtools, dialog.file, shortcut.unregister,
//   notification.show, notification.close, path.base_directory.
// app.quit, task.spawn, sleep and stderr.write cannot fail; they are logged for order checks.
#include "shell/headless/backend.h"

#include <cmath>
#include <cstdio>

#include "shell/headless/native.h"

namespace velkaris::shell::headless {
namespace {

Error no_window(std::string_view label) {
  return make_error("no window labelled \"" + std::string(label) + "\"");
}

std::string flag(bool value) { return value ? "true" : "false"; }

std::uint32_t scaled(double logical, double scale) {
  const double physical = std::lround(logical * scale);
  return physical <= 0 ? 0 : static_cast<std::uint32_t>(physical);
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::shared_ptr<Platform::State> state)
    : state_(std::move(state)) {}

HeadlessBackend::~HeadlessBackend() {
  std::lock_guard lock(state_->mutex);
  state_->sink = nullptr;
}

Result<void> HeadlessBackend::init(EventSink& sink, const Context& /*context*/) {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("app.init", "")) return *failure;
  state_->sink = &sink;
  state_->loop_thread = std::this_thread::get_id();
  return success();
}

int HeadlessBackend::run_loop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->echo_stderr = true;
  }
  state_->run_loop_start();
  std::lock_guard lock(state_->mutex);
  state_->loop = LoopPhase::kEnded;
  return state_->exit_code.value_or(0);
}

void HeadlessBackend::quit(int exit_code) {
  std::lock_guard lock(state_->mutex);
  (void)state_->record_call("app.quit", std::to_string(exit_code));
  if (!state_->exit_code) state_->exit_code = exit_code;
  state_->loop = LoopPhase::kEnded;
  state_->pending_events.clear();
}

std::optional<std::filesystem::path> HeadlessBackend::local_data_dir() {
  std::lock_guard lock(state_->mutex);
  (void)state_->record_call("app.local_data_dir", "");
  if (!state_->local_data_dir) return std::nullopt;
  return std::filesystem::path(*state_->local_data_dir);
}

Result<void> HeadlessBackend::create_window(const WindowSetup& setup) {
  std::lock_guard lock(state_->mutex);
  const WindowConfig& config = *setup.config;
  if (auto failure = state_->record_call("window.create", config.label)) return *failure;
  if (state_->live_window(config.label)) {
    return make_error("a window labelled \"" + config.label + "\" exists already");
  }
  WindowState window;
  window.label = config.label;
  window.visible = config.visible;
  window.maximizable = config.maximizable;
  window.resizable = config.resizable;
  window.title = config.title;
  window.monitor = state_->monitor;
  window.position = state_->monitor.position;
  window.outer_size = {scaled(config.width, state_->monitor.scale_factor) + state_->frame.width,
                       scaled(config.height, state_->monitor.scale_factor) + state_->frame.height};
  window.url = config.url.href();
  window.init_scripts = setup.init_scripts;
  window.closable = config.closable;
  window.decorated = config.decorations;
  window.minimizable = config.minimizable;
  window.theme = config.theme;
  if (setup.profile_dir) window.profile_dir = setup.profile_dir->string();
  if (window.visible && config.focus) {
    for (auto& [label, other] : state_->windows) other.foreground = false;
    window.foreground = true;
  }
  state_->windows.insert_or_assign(config.label, std::move(window));
  return success();
}

Result<void> HeadlessBackend::close_window(std::string_view label) {
  {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("window.close", label)) return *failure;
    WindowState* window = state_->live_window(label);
    if (!window) return no_window(label);
    window->exists = false;
    window->visible = false;
    window->foreground = false;
  }
  state_->deliver([label = std::string(label)](EventSink& sink) {
    sink.window_event(label, WindowEvent::Kind::kDestroyed);
  });
  return success();
}

// Runs `change` on the live window `label` after logging and fault injection.
template <class T, class Change>
Result<T> HeadlessBackend::on_window(std::string_view operation, std::string_view label,
                                     std::string_view detail, Change change) {
  std::lock_guard lock(state_->mutex);
  std::string logged(label);
  if (!detail.empty()) {
    logged += ' ';
    logged += detail;
  }
  if (auto failure = state_->record_call(operation, logged)) return *failure;
  WindowState* window = state_->live_window(label);
  if (!window) return no_window(label);
  if constexpr (std::is_void_v<T>) {
    change(*window);
    return success();
  } else {
    return change(*window);
  }
}

Result<void> HeadlessBackend::show(std::string_view label) {
  // Showing restores neither a minimised window nor the foreground: that is set_foreground's.
  return on_window<void>("window.show", label, "", [](WindowState& w) { w.visible = true; });
}

Result<void> HeadlessBackend::hide(std::string_view label) {
  // Hiding does not minimise: a window hidden while minimised comes back minimised.
  return on_window<void>("window.hide", label, "", [](WindowState& w) {
    w.visible = false;
    w.foreground = false;
  });
}

Result<void> HeadlessBackend::set_position(std::string_view label, PhysicalPosition position) {
  return on_window<void>("window.set_position", label,
                         std::to_string(position.x) + "," + std::to_string(position.y),
                         [&](WindowState& w) { w.position = position; });
}

Result<Monitor> HeadlessBackend::current_monitor(std::string_view label) {
  return on_window<Monitor>("window.current_monitor", label, "",
                            [](WindowState& w) { return w.monitor; });
}

Result<PhysicalSize> HeadlessBackend::outer_size(std::string_view label) {
  return on_window<PhysicalSize>("window.outer_size", label, "",
                                 [](WindowState& w) { return w.outer_size; });
}

Result<bool> HeadlessBackend::is_maximizable(std::string_view label) {
  return on_window<bool>("window.is_maximizable", label, "",
                         [](WindowState& w) { return w.maximizable; });
}

Result<void> HeadlessBackend::set_maximizable(std::string_view label, bool maximizable) {
  return on_window<void>("window.set_maximizable", label, flag(maximizable),
                         [&](WindowState& w) { w.maximizable = maximizable; });
}

Result<void> HeadlessBackend::maximize(std::string_view label) {
  return on_window<void>("window.maximize", label, "", [](WindowState& w) {
    w.maximized = true;
    w.minimized = false;
    if (!w.fullscreen) {
      w.position = w.monitor.position;
      w.outer_size = w.monitor.size;
    }
  });
}

Result<void> HeadlessBackend::set_resizable(std::string_view label, bool resizable) {
  return on_window<void>("window.set_resizable", label, flag(resizable),
                         [&](WindowState& w) { w.resizable = resizable; });
}

Result<bool> HeadlessBackend::is_fullscreen(std::string_view label) {
  return on_window<bool>("window.is_fullscreen", label, "",
                         [](WindowState& w) { return w.fullscreen; });
}

Result<void> HeadlessBackend::set_fullscreen(std::string_view label, bool fullscreen) {
  auto& saved = state_->geometry_before_fullscreen;
  return on_window<void>("window.set_fullscreen", label, flag(fullscreen), [&](WindowState& w) {
    if (fullscreen && !w.fullscreen) {
      saved.insert_or_assign(w.label, Rect{w.position, w.outer_size});
      // Full screen covers the whole monitor, without frame.
      w.position = w.monitor.position;
      w.outer_size = w.monitor.size;
    } else if (!fullscreen && w.fullscreen) {
      if (auto it = saved.find(w.label); it != saved.end()) {
        w.position = it->second.position;
        w.outer_size = it->second.size;
      }
    }
    w.fullscreen = fullscreen;
  });
}

Result<std::string> HeadlessBackend::title(std::string_view label) {
  return on_window<std::string>("window.title", label, "", [](WindowState& w) { return w.title; });
}

Result<void> HeadlessBackend::set_title(std::string_view label, std::string_view title) {
  return on_window<void>("window.set_title", label, title,
                         [&](WindowState& w) { w.title = std::string(title); });
}

Result<bool> HeadlessBackend::is_visible(std::string_view label) {
  return on_window<bool>("window.is_visible", label, "", [](WindowState& w) { return w.visible; });
}

Result<void> HeadlessBackend::set_foreground(std::string_view label) {
  auto& windows = state_->windows;
  return on_window<void>("window.set_foreground", label, "", [&](WindowState& w) {
    if (!w.visible || w.minimized || w.foreground) return;
    for (auto& [other_label, other] : windows) other.foreground = false;
    w.foreground = true;
  });
}

Result<void> HeadlessBackend::eval(std::string_view label, std::string_view script) {
  return on_window<void>("webview.eval", label, script,
                         [&](WindowState& w) { w.evaluated_scripts.emplace_back(script); });
}

Result<std::string> HeadlessBackend::url(std::string_view label) {
  return on_window<std::string>("webview.url", label, "", [](WindowState& w) { return w.url; });
}

Result<void> HeadlessBackend::with_native(std::string_view label,
                                          const std::function<void(NativeWebView&)>& function) {
  Result<void> found = on_window<void>("webview.with_native", label, "", [](WindowState&) {});
  if (!found) return found;
  // The function runs without the state lock: the native objects take it themselves.
  HeadlessNativeWebView native(state_, std::string(label));
  function(native);
  return success();
}

Result<std::uint64_t> HeadlessBackend::create_menu_item(const MenuItemSpec& spec) {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call(spec.check ? "check_menu_item.create" : "menu_item.create",
                                         spec.id)) {
    return *failure;
  }
  const std::uint64_t handle = state_->next_handle++;
  state_->menu_items[handle] =
      MenuItemState{spec.id, spec.label, spec.enabled, spec.check, spec.check && spec.checked};
  return handle;
}

Result<std::uint64_t> HeadlessBackend::create_menu(const std::vector<std::uint64_t>& items) {
  std::lock_guard lock(state_->mutex);
  std::string ids;
  for (std::uint64_t item : items) {
    auto it = state_->menu_items.find(item);
    if (!ids.empty()) ids += ',';
    ids += it == state_->menu_items.end() ? "?" : it->second.id;
  }
  if (auto failure = state_->record_call("menu.create", ids)) return *failure;
  for (std::uint64_t item : items) {
    if (!state_->menu_items.contains(item)) return make_error("unknown menu item");
  }
  const std::uint64_t handle = state_->next_handle++;
  state_->menus[handle] = items;
  return handle;
}

Result<void> HeadlessBackend::create_tray(const TraySpec& spec) {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("tray.create", spec.id)) return *failure;
  if (state_->tray) return make_error("the tray icon \"" + state_->tray->id + "\" exists already");
  TrayState tray;
  tray.id = spec.id;
  tray.tooltip = spec.tooltip;
  tray.icon = spec.icon;
  tray.menu_on_left_click = spec.menu_on_left_click;
  if (spec.menu) {
    auto menu = state_->menus.find(*spec.menu);
    if (menu == state_->menus.end()) return make_error("unknown menu");
    for (std::uint64_t item : menu->second) tray.menu.push_back(state_->menu_items.at(item));
  }
  state_->tray = std::move(tray);
  return success();
}

Result<void> HeadlessBackend::register_shortcut(const Shortcut& shortcut) {
  std::lock_guard lock(state_->mutex);
  const std::string text = to_string(shortcut);
  if (auto failure = state_->record_call("shortcut.register", text)) return *failure;
  for (const Shortcut& registered : state_->shortcuts) {
    if (registered == shortcut) return make_error("hotkey " + text + " is already registered");
  }
  state_->shortcuts.push_back(shortcut);
  return success();
}

Result<DialogOutcome> HeadlessBackend::show_message_dialog(const MessageDialog& dialog) {
  std::function<void(const MessageDialog&)> on_dialog;
  {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("dialog.show", dialog.title)) return *failure;
    const bool from_loop = std::this_thread::get_id() == state_->loop_thread;
    state_->dialogs.push_back(DialogRecord{dialog, from_loop});
    if (from_loop) on_dialog = state_->on_dialog;
  }
  if (on_dialog) on_dialog(dialog);

  std::lock_guard lock(state_->mutex);
  DialogAnswer answer = DialogAnswer::kDismiss;
  if (!state_->dialog_answers.empty()) {
    answer = state_->dialog_answers.front();
    state_->dialog_answers.pop_front();
  }
  DialogOutcome outcome;
  switch (answer) {
    case DialogAnswer::kAccept:
      outcome = {DialogOutcome::Kind::kButton, dialog.ok_label.value_or("OK")};
      break;
    case DialogAnswer::kDecline:
      // A dialog with only the OK button cannot be declined other than by closing it.
      if (dialog.cancel_label) outcome = {DialogOutcome::Kind::kButton, *dialog.cancel_label};
      break;
    case DialogAnswer::kDismiss:
      break;
  }
  return outcome;
}

Result<void> HeadlessBackend::start_program(std::string_view program, std::string_view argument) {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("program.start",
                                         std::string(program) + " " + std::string(argument))) {
    return *failure;
  }
  state_->launched.push_back(Platform::Launch{std::string(program), std::string(argument)});
  return success();
}

void HeadlessBackend::spawn_task(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    (void)state_->record_call("task.spawn", "");
  }
  std::lock_guard lock(state_->tasks_mutex);
  state_->tasks.emplace_back(std::move(task));
}

void HeadlessBackend::sleep(std::chrono::milliseconds duration) {
  std::function<void(std::chrono::milliseconds)> on_sleep;
  {
    std::lock_guard lock(state_->mutex);
    (void)state_->record_call("sleep", std::to_string(duration.count()));
    state_->sleeps.push_back(duration);
    on_sleep = state_->on_sleep;
  }
  if (on_sleep) on_sleep(duration);
}

void HeadlessBackend::write_stderr(std::string_view text) {
  std::lock_guard lock(state_->mutex);
  (void)state_->record_call("stderr.write", text);
  state_->stderr_text += text;
  if (state_->echo_stderr) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}

Result<WindowInfo> HeadlessBackend::window_info(std::string_view label) {
  const PhysicalSize frame = state_->frame;
  return on_window<WindowInfo>("window.info", label, "", [&](WindowState& w) {
    WindowInfo info;
    // Full screen and maximised windows have no frame of their own in this model only when
    // full screen; a maximised window keeps its title bar.
    const bool framed = !w.fullscreen;
    const std::uint32_t side = framed ? frame.width / 2 : 0;
    const std::uint32_t top = framed ? frame.height - frame.width / 2 : 0;
    info.outer_position = w.position;
    info.outer_size = w.outer_size;
    info.inner_position = {w.position.x + static_cast<std::int32_t>(side),
                           w.position.y + static_cast<std::int32_t>(top)};
    info.inner_size = {w.outer_size.width > 2 * side ? w.outer_size.width - 2 * side : 0,
                       w.outer_size.height > top + side ? w.outer_size.height - top - side : 0};
    info.scale_factor = w.monitor.scale_factor;
    info.theme = w.theme == Theme::kDark ? Theme::kDark : Theme::kLight;
    info.title = w.title;
    info.closable = w.closable;
    info.decorated = w.decorated;
    info.focused = w.foreground;
    info.fullscreen = w.fullscreen;
    info.maximizable = w.maximizable;
    info.maximized = w.maximized;
    info.minimizable = w.minimizable;
    info.minimized = w.minimized;
    info.resizable = w.resizable;
    info.visible = w.visible;
    return info;
  });
}

Result<std::vector<Monitor>> HeadlessBackend::available_monitors() {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("monitor.list", "")) return *failure;
  return std::vector<Monitor>{state_->monitor};
}

Result<std::optional<Monitor>> HeadlessBackend::primary_monitor() {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("monitor.primary", "")) return *failure;
  return std::optional<Monitor>(state_->monitor);
}

Result<PhysicalPosition> HeadlessBackend::cursor_position() {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("cursor.position", "")) return *failure;
  return state_->cursor;
}

Result<void> HeadlessBackend::unmaximize(std::string_view label) {
  return on_window<void>("window.unmaximize", label, "",
                         [](WindowState& w) { w.maximized = false; });
}

Result<Rect> HeadlessBackend::webview_bounds(std::string_view label) {
  const WindowInfo info = VELKARIS_TRY(window_info(label));
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("webview.bounds", label)) return *failure;
  return Rect{{0, 0}, info.inner_size};
}

Result<void> HeadlessBackend::toggle_devtools(std::string_view label) {
  return on_window<void>("webview.toggle_devtools", label, "",
                         [](WindowState& w) { w.devtools_open = !w.devtools_open; });
}

Result<std::optional<std::vector<std::string>>> HeadlessBackend::show_file_dialog(
    const FileDialog& dialog) {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("dialog.file", dialog.title)) return *failure;
  state_->file_dialogs.push_back(dialog);
  // With no answer scripted the player cancels.
  std::vector<std::string> chosen;
  bool cancelled = true;
  if (!state_->file_dialog_answers.empty()) {
    cancelled = !state_->file_dialog_answers.front().has_value();
    if (!cancelled) chosen.swap(*state_->file_dialog_answers.front());
    state_->file_dialog_answers.pop_front();
  }
  if (cancelled) return std::optional<std::vector<std::string>>(std::nullopt);
  return std::optional<std::vector<std::string>>(std::in_place, std::move(chosen));
}

Result<void> HeadlessBackend::unregister_shortcut(const Shortcut& shortcut) {
  std::lock_guard lock(state_->mutex);
  const std::string text = to_string(shortcut);
  if (auto failure = state_->record_call("shortcut.unregister", text)) return *failure;
  if (std::erase(state_->shortcuts, shortcut) == 0) {
    return make_error("hotkey " + text + " is not registered");
  }
  return success();
}

Result<std::uint32_t> HeadlessBackend::show_notification(const Notification& notification) {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("notification.show", notification.title)) {
    return *failure;
  }
  const auto id = static_cast<std::uint32_t>(state_->notifications.size() + 1);
  state_->notifications.push_back(Platform::ShownNotification{id, notification, false});
  return id;
}

Result<void> HeadlessBackend::close_notification(std::uint32_t id) {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("notification.close", std::to_string(id))) {
    return *failure;
  }
  for (auto& shown : state_->notifications) {
    if (shown.id == id) shown.closed = true;
  }
  return success();
}

Result<std::filesystem::path> HeadlessBackend::base_directory(BaseDirectory directory) {
  std::lock_guard lock(state_->mutex);
  if (auto failure = state_->record_call("path.base_directory", "")) return *failure;
  const std::filesystem::path home = "/home/player";
  switch (directory) {
    case BaseDirectory::kHome:
      return home;
    case BaseDirectory::kConfig:
      return home / ".config";
    case BaseDirectory::kData:
    case BaseDirectory::kLocalData:
      return home / ".local/share";
    case BaseDirectory::kCache:
      return home / ".cache";
    case BaseDirectory::kTemp:
      return std::filesystem::path("/tmp");
    case BaseDirectory::kRuntime:
      return std::filesystem::path("/run/user/1000");
    case BaseDirectory::kAudio:
      return home / "Music";
    case BaseDirectory::kDesktop:
      return home / "Desktop";
    case BaseDirectory::kDocument:
      return home / "Documents";
    case BaseDirectory::kDownload:
      return home / "Downloads";
    case BaseDirectory::kPicture:
      return home / "Pictures";
    case BaseDirectory::kPublic:
      return home / "Public";
    case BaseDirectory::kTemplate:
      return home / "Templates";
    case BaseDirectory::kVideo:
      return home / "Videos";
  }
  return make_error("unknown base folder");
}

}  // namespace velkaris::shell::headless
