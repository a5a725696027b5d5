// The headless Backend. Operation names used in the call log and for fault injection:
//   app.init, app.claim_instance, app.local_data_dir, app.prepare_profile_folder, app.quit,
//   window.create, native.set_muted, menu_item.create, check_menu_item.create, menu.create,
//   tray.create, shortcut.register, dialog.show, program.start, task.spawn, sleep,
//   stderr.write, monitor.list, monitor.primary, cursor.position, dialog.file,
//   shortcut.unregister, notification.show, notification.close, path.base_directory,
//   image.decode, tray.add_page_icon, tray.update_page_icon, tray.page_icon_rect;
// and each window operation under its own name (window.show, window.unminimize,
// window.popup_menu, webview.eval, webview.reload, webview.bounds, ...; see window.cc).
// app.quit, window.destroy, task.spawn, sleep and stderr.write cannot fail; they are logged for
// order checks.
//
// What it supports, one row per feature (the same rows as the desktop backends'):
//  [x] window: created at its logical size scaled for the monitor, plus a frame (16x39 by default)
//  [x] window attributes: every row of window_flags.h, recorded; faults as window.set_/is_<name>
//  [x] window operations: all; maximise and full screen cover the monitor, full screen unframed
//  [x] window events: close requests and what the test raises; moves, resizes and focus changes
//  [x] web view: address, evaluated scripts, page scripts, profile folder, loads, mute
//  [ ] failed loads: nothing is loaded (the tests raise page loads)
//  [ ] hung pages: nothing runs in a page
//  [x] host bridge: calls as a document at an address would make them; answers kept per frame
//  [ ] web-process sandbox: there is no web process
//  [ ] render path: nothing is drawn
//  [x] local origin: requests made by the test
//  [x] page permissions: Platform::request_permission() asks the window's policy
//  [ ] new windows: no page opens any (the rule is the policy's, tested there)
//  [x] tray: one icon, shown unless the test takes the host away; clicks and menus as played
//  [x] menus: items and check items; a check item's tick flips before its menu event
//  [x] menus from pages: pop-ups recorded with items, submenus, position; the test chooses
//  [x] tray icons from pages: any number, with spec and menu; each left of the client's icon
//  [x] hotkeys: registered, unregistered; presses of registered ones only
//  [x] message dialogs: answered from a script; callbacks while open
//  [x] file dialogs: answered from a script, cancelled when none is left
//  [x] notifications: recorded with their actions; chosen actions and closes as played
//  [x] images: decoded from data the test registered, the size checked before the pixels
//  [x] monitors and cursor: one monitor (set by the test), a cursor position
//  [x] developer tools: a toggled flag
//  [x] programs: recorded, never run; the default handler is xdg-open
//  [x] tasks: threads joined by wait_for_tasks()
//  [x] folders: a fixed home under /home/player; the profile folder usable unless failed
//  [x] single instance: first unless the test says another copy runs; later starts played
#include <cstdio>

#include "shell/backend/headless/state.h"
#include "shell/support/file_system.h"

namespace velkaris::shell::headless {
namespace {

// The test is the loop: see platform.cc.
class HeadlessLoop final : public BackendLoop {
 public:
  explicit HeadlessLoop(std::shared_ptr<Platform::State> state) : state_(std::move(state)) {}

  // Builder::run() on this loop: the program's whole run, with its standard error.
  int run(std::function<void()> first) override {
    {
      std::lock_guard lock(state_->mutex);
      state_->echo_stderr = true;
    }
    state_->run_loop_start(std::move(first));
    std::lock_guard lock(state_->mutex);
    state_->loop = LoopPhase::kEnded;
    return state_->exit_code.value_or(0);
  }

  void quit(int exit_code) override {
    // What was waiting is dropped with the loop, as by a process that ends. The tasks may own
    // the application, so they go once the lock is released.
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(state_->mutex);
    (void)state_->record_call("app.quit", std::to_string(exit_code));
    if (!state_->exit_code) state_->exit_code = exit_code;
    state_->loop = LoopPhase::kEnded;
    state_->pending_events.clear();
    dropped.swap(state_->posted);
  }

  void post(std::function<void()> task) override { state_->post(std::move(task)); }

 private:
  std::shared_ptr<Platform::State> state_;
};

class HeadlessTray final : public BackendTray {
 public:
  explicit HeadlessTray(std::shared_ptr<Platform::State> state) : state_(std::move(state)) {}

  Result<std::uint64_t> create_menu_item(const MenuItemSpec& spec) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call(
            spec.check ? "check_menu_item.create" : "menu_item.create", spec.id)) {
      return *failure;
    }
    const std::uint64_t handle = state_->next_handle++;
    state_->menu_items[handle] =
        MenuItemState{spec.id, spec.label, spec.enabled, spec.check, spec.check && spec.checked};
    return handle;
  }

  Result<std::uint64_t> create_menu(const std::vector<std::uint64_t>& items) override {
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

  Result<void> create_icon(const TraySpec& spec) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("tray.create", spec.id)) return *failure;
    if (state_->tray)
      return make_error("the tray icon \"" + state_->tray->id + "\" exists already");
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

  bool icon_shown(std::string_view id) const override {
    std::lock_guard lock(state_->mutex);
    return state_->tray && state_->tray->id == id && state_->tray_host;
  }

  Result<void> add_page_icon(std::uint64_t tray, const PageTraySpec& spec) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("tray.add_page_icon", std::to_string(tray))) {
      return *failure;
    }
    state_->page_trays.push_back(PageTrayState{tray, spec, false});
    return success();
  }

  Result<void> update_page_icon(std::uint64_t tray, const PageTraySpec& spec) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("tray.update_page_icon", std::to_string(tray))) {
      return *failure;
    }
    for (PageTrayState& icon : state_->page_trays) {
      if (icon.handle != tray) continue;
      icon.spec = spec;
      if (!spec.visible || !spec.menu) icon.menu_open = false;
      return success();
    }
    return make_error("unknown tray icon");
  }

  void remove_page_icon(std::uint64_t tray) override {
    std::lock_guard lock(state_->mutex);
    (void)state_->record_call("tray.remove_page_icon", std::to_string(tray));
    std::erase_if(state_->page_trays,
                  [&](const PageTrayState& icon) { return icon.handle == tray; });
  }

  Result<Rect> page_icon_rect(std::uint64_t tray) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("tray.page_icon_rect", std::to_string(tray))) {
      return *failure;
    }
    // Page icons line up left of the client's, 32 pixels apart, as on a taskbar.
    std::int32_t slot = 1;
    for (const PageTrayState& icon : state_->page_trays) {
      if (icon.handle == tray) {
        if (!icon.spec.visible || !state_->tray_host) {
          return make_error("the tray icon is not on the screen");
        }
        const Monitor& monitor = state_->monitor;
        return Rect{
            {monitor.position.x + static_cast<std::int32_t>(monitor.size.width) - 120 - 32 * slot,
             monitor.position.y + static_cast<std::int32_t>(monitor.size.height) - 32},
            {24, 24}};
      }
      ++slot;
    }
    return make_error("unknown tray icon");
  }

 private:
  std::shared_ptr<Platform::State> state_;
};

class HeadlessHotkeys final : public BackendHotkeys {
 public:
  explicit HeadlessHotkeys(std::shared_ptr<Platform::State> state) : state_(std::move(state)) {}

  Result<void> add(const Shortcut& shortcut) override {
    std::lock_guard lock(state_->mutex);
    const std::string text = to_string(shortcut);
    if (auto failure = state_->record_call("shortcut.register", text)) return *failure;
    for (const Shortcut& registered : state_->shortcuts) {
      if (registered == shortcut) return make_error("hotkey " + text + " is already registered");
    }
    state_->shortcuts.push_back(shortcut);
    return success();
  }

  Result<void> remove(const Shortcut& shortcut) override {
    std::lock_guard lock(state_->mutex);
    const std::string text = to_string(shortcut);
    if (auto failure = state_->record_call("shortcut.unregister", text)) return *failure;
    if (std::erase(state_->shortcuts, shortcut) == 0) {
      return make_error("hotkey " + text + " is not registered");
    }
    return success();
  }

 private:
  std::shared_ptr<Platform::State> state_;
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(std::shared_ptr<Platform::State> state)
      : state_(state), loop_(state), tray_(state), hotkeys_(state) {}

  ~HeadlessBackend() override {
    std::lock_guard lock(state_->mutex);
    state_->sink = nullptr;
  }

  Result<void> init(EventSink& sink, const Context& /*context*/) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("app.init", "")) return *failure;
    state_->sink = &sink;
    state_->loop_thread = std::this_thread::get_id();
    return success();
  }

  BackendLoop& loop() override { return loop_; }

  std::optional<std::string> local_data_dir() override {
    std::lock_guard lock(state_->mutex);
    (void)state_->record_call("app.local_data_dir", "");
    if (!state_->local_data_dir) return std::nullopt;
    return *state_->local_data_dir;
  }

  Result<InstanceClaim> claim_instance(std::string_view identifier) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("app.claim_instance", identifier)) return *failure;
    return state_->running_copy ? InstanceClaim::kHandedOver : InstanceClaim::kFirst;
  }

  // The folder is never touched: a test makes it unusable by failing this operation.
  Result<void> prepare_profile_folder(const std::string& folder) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("app.prepare_profile_folder", folder)) {
      return *failure;
    }
    return success();
  }

  Result<std::unique_ptr<BackendWindow>> create_window(const WindowSetup& setup) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("window.create", setup.config->label)) return *failure;
    return headless::create_window(*state_, state_, setup);
  }

  BackendTray& tray() override { return tray_; }
  BackendHotkeys& hotkeys() override { return hotkeys_; }

  Result<DialogOutcome> show_message_dialog(const MessageDialog& dialog) override {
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

  Result<void> start_program(std::string_view program, std::string_view argument) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("program.start",
                                           std::string(program) + " " + std::string(argument))) {
      return *failure;
    }
    state_->launched.push_back(Platform::Launch{std::string(program), std::string(argument)});
    return success();
  }

  void spawn_task(std::function<void()> task) override {
    {
      std::lock_guard lock(state_->mutex);
      (void)state_->record_call("task.spawn", "");
    }
    std::lock_guard lock(state_->tasks_mutex);
    state_->tasks.emplace_back(std::move(task));
  }

  void sleep(std::chrono::milliseconds duration) override {
    std::function<void(std::chrono::milliseconds)> on_sleep;
    {
      std::lock_guard lock(state_->mutex);
      (void)state_->record_call("sleep", std::to_string(duration.count()));
      state_->sleeps.push_back(duration);
      on_sleep = state_->on_sleep;
    }
    if (on_sleep) on_sleep(duration);
  }

  void write_stderr(std::string_view text) override {
    std::lock_guard lock(state_->mutex);
    (void)state_->record_call("stderr.write", text);
    state_->stderr_text += text;
    if (state_->echo_stderr) {
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
    }
  }

  Result<std::vector<Monitor>> available_monitors() override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("monitor.list", "")) return *failure;
    return std::vector<Monitor>{state_->monitor};
  }

  Result<std::optional<Monitor>> primary_monitor() override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("monitor.primary", "")) return *failure;
    return std::optional<Monitor>(state_->monitor);
  }

  Result<PhysicalPosition> cursor_position() override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("cursor.position", "")) return *failure;
    return state_->cursor;
  }

  Result<std::optional<std::vector<std::string>>> show_file_dialog(
      const FileDialog& dialog) override {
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

  // Answered at once, or held until the test answers, as a slow notification service would.
  void show_notification(const Notification& notification, NotificationShown shown) override {
    Result<std::uint32_t> result = make_error("no result");
    {
      std::lock_guard lock(state_->mutex);
      if (auto failure = state_->record_call("notification.show", notification.title)) {
        result = *failure;
      } else {
        const auto id = static_cast<std::uint32_t>(state_->notifications.size() + 1);
        state_->notifications.push_back(Platform::ShownNotification{id, notification, false});
        result = id;
      }
      if (state_->hold_notifications) {
        state_->held_notifications.push_back([shown, result] { shown(result); });
        return;
      }
    }
    shown(result);
  }

  Result<void> close_notification(std::uint32_t id) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("notification.close", std::to_string(id))) {
      return *failure;
    }
    for (auto& shown : state_->notifications) {
      if (shown.id == id) shown.closed = true;
    }
    return success();
  }

  Result<std::string> base_directory(BaseDirectory directory) override {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("path.base_directory", "")) return *failure;
    const std::string& home = state_->home;
    switch (directory) {
      case BaseDirectory::kHome:
        return home;
      case BaseDirectory::kConfig:
        return join_path(home, ".config");
      case BaseDirectory::kData:
      case BaseDirectory::kLocalData:
        return join_path(home, ".local/share");
      case BaseDirectory::kCache:
        return join_path(home, ".cache");
      case BaseDirectory::kTemp:
        return std::string("/tmp");
      case BaseDirectory::kRuntime:
        return std::string("/run/user/1000");
      case BaseDirectory::kAudio:
        return join_path(home, "Music");
      case BaseDirectory::kDesktop:
        return join_path(home, "Desktop");
      case BaseDirectory::kDocument:
        return join_path(home, "Documents");
      case BaseDirectory::kDownload:
        return join_path(home, "Downloads");
      case BaseDirectory::kPicture:
        return join_path(home, "Pictures");
      case BaseDirectory::kPublic:
        return join_path(home, "Public");
      case BaseDirectory::kTemplate:
        return join_path(home, "Templates");
      case BaseDirectory::kVideo:
        return join_path(home, "Videos");
    }
    return make_error("unknown base folder");
  }

  Result<Image> decode_image(ImageFormat format, std::span<const std::uint8_t> encoded,
                             const ImageSizeCheck& check_size) override {
    const std::string_view data(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    Image image;
    {
      std::lock_guard lock(state_->mutex);
      if (auto failure = state_->record_call("image.decode", image_format_name(format))) {
        return *failure;
      }
      auto it = state_->encoded_images.find(data);
      if (it == state_->encoded_images.end()) {
        return make_error("the " + std::string(image_format_name(format)) +
                          " data cannot be decoded: it is damaged");
      }
      image = it->second;
    }
    VELKARIS_TRY(check_size(image.width, image.height));
    if (image.rgba.empty()) image.rgba.assign(std::size_t{image.width} * image.height * 4, '\x80');
    std::lock_guard lock(state_->mutex);
    ++state_->decoded_images;
    return image;
  }

 private:
  std::shared_ptr<Platform::State> state_;
  HeadlessLoop loop_;
  HeadlessTray tray_;
  HeadlessHotkeys hotkeys_;
};

}  // namespace

std::unique_ptr<Backend> create_backend(std::shared_ptr<Platform::State> state) {
  return std::make_unique<HeadlessBackend>(std::move(state));
}

}  // namespace velkaris::shell::headless
