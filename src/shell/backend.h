// What a platform backend implements. Client code never sees this interface: it uses the
// handles of app.h and tray.h, which forward here through the runtime.
//
// Threading: every call comes on the event-loop thread except show_message_dialog(),
// spawn_task(), write_stderr() and quit(), which may also come from task threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/call.h"
#include "shell/bridge/local_origin.h"
#include "shell/bridge/platform_types.h"
#include "shell/builder.h"
#include "shell/dialog.h"
#include "shell/events.h"
#include "shell/geometry.h"
#include "shell/native.h"
#include "shell/result.h"
#include "shell/shortcut.h"

namespace velkaris::shell {

// Where a backend delivers what happens. Events are handled one at a time on the event-loop
// thread, in the order they arrive; an event that arrives while a hook or handler runs (from a
// nested dialog loop, say) waits until it has returned.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // The loop has started: the sink creates the windows and runs the setup hook.
  virtual void loop_ready() = 0;
  virtual void page_load(std::string_view webview_label, const PageLoadEvent& event) = 0;
  // A close request is never acted on by the backend itself: the sink decides after the
  // window-event hooks have run, and calls Backend::close_window when the close goes ahead.
  virtual void window_event(std::string_view window_label, WindowEvent::Kind kind) = 0;
  virtual void tray_icon_event(const TrayIconEvent& event) = 0;
  // For a check item the backend has flipped the tick already.
  virtual void menu_event(const MenuEvent& event) = 0;
  // One kPressed per press (no auto-repeat), one kReleased per release.
  virtual void shortcut_event(const Shortcut& shortcut, ShortcutState state) = 0;
  // A page called the host bridge. The sink answers through call.frame, possibly later.
  virtual void bridge_call(bridge::BridgeCall call) { (void)call; }
  // A request under the local origin (a path such as "/index.html"). Answered at once, on the
  // event-loop thread.
  virtual LocalResponse local_request(std::string_view path) {
    (void)path;
    return {};
  }
};

// The error of an operation a backend does not offer.
inline Error not_supported(std::string_view what) {
  return make_error(std::string(what) + " is not supported on this platform");
}

// The base folders as the desktop's conventions define them (XDG on Linux).
Result<std::filesystem::path> desktop_base_directory(BaseDirectory directory);

struct WindowSetup {
  const WindowConfig* config = nullptr;
  std::optional<std::filesystem::path> profile_dir;  // nothing: the engine's default place
  std::optional<Image> icon;
  std::vector<std::string> init_scripts;  // run at document start in every page and frame
};

struct MenuItemSpec {
  std::string id;
  std::string label;
  bool enabled = true;
  bool check = false;
  bool checked = false;
  std::optional<std::string> accelerator;
};

struct TraySpec {
  std::string id;
  std::optional<std::string> tooltip;
  std::optional<Image> icon;
  std::optional<std::uint64_t> menu;
  bool menu_on_left_click = true;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Lifecycle.
  virtual Result<void> init(EventSink& sink, const Context& context) = 0;
  // Runs the event loop on the calling thread: calls sink.loop_ready() first, then delivers
  // events until quit(). Returns the exit code.
  virtual int run_loop() = 0;
  virtual void quit(int exit_code) = 0;
  // The per-user local application-data folder, or nothing when it cannot be resolved.
  virtual std::optional<std::filesystem::path> local_data_dir() = 0;

  // Windows, by label.
  virtual Result<void> create_window(const WindowSetup& setup) = 0;
  virtual Result<void> close_window(std::string_view label) = 0;  // then reports kDestroyed
  virtual Result<void> show(std::string_view label) = 0;
  virtual Result<void> hide(std::string_view label) = 0;
  virtual Result<void> set_position(std::string_view label, PhysicalPosition position) = 0;
  virtual Result<Monitor> current_monitor(std::string_view label) = 0;
  virtual Result<PhysicalSize> outer_size(std::string_view label) = 0;
  virtual Result<bool> is_maximizable(std::string_view label) = 0;
  virtual Result<void> set_maximizable(std::string_view label, bool maximizable) = 0;
  virtual Result<void> maximize(std::string_view label) = 0;
  virtual Result<void> set_resizable(std::string_view label, bool resizable) = 0;
  virtual Result<bool> is_fullscreen(std::string_view label) = 0;
  virtual Result<void> set_fullscreen(std::string_view label, bool fullscreen) = 0;
  virtual Result<std::string> title(std::string_view label) = 0;
  virtual Result<void> set_title(std::string_view label, std::string_view title) = 0;
  virtual Result<bool> is_visible(std::string_view label) = 0;
  virtual Result<void> set_foreground(std::string_view label) = 0;

  // Web views, by label (the label of the window that holds them).
  virtual Result<void> eval(std::string_view label, std::string_view script) = 0;
  virtual Result<std::string> url(std::string_view label) = 0;
  virtual Result<void> with_native(std::string_view label,
                                   const std::function<void(NativeWebView&)>& function) = 0;

  // Menus and the tray. Handles are the backend's own numbers.
  virtual Result<std::uint64_t> create_menu_item(const MenuItemSpec& spec) = 0;
  virtual Result<std::uint64_t> create_menu(const std::vector<std::uint64_t>& items) = 0;
  virtual Result<void> create_tray(const TraySpec& spec) = 0;

  // System-wide hotkeys.
  virtual Result<void> register_shortcut(const Shortcut& shortcut) = 0;

  // Blocks the caller until the player has answered.
  virtual Result<DialogOutcome> show_message_dialog(const MessageDialog& dialog) = 0;

  virtual Result<void> start_program(std::string_view program, std::string_view argument) = 0;
  virtual void spawn_task(std::function<void()> task) = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
  virtual void write_stderr(std::string_view text) = 0;

  // --- Host operations for pages. Backends that lack one keep the default, which fails with
  // "... is not supported on this platform". ---

  // The origin the backend serves the application's own pages under.
  virtual const bridge::LocalOrigin& local_origin() const {
    return bridge::kCustomSchemeLocalOrigin;
  }
  // A transport for the page scripts: a script expression giving {send(text), receive(fn)},
  // or empty when the backend defines the bridge in pages itself.
  virtual std::string bridge_transport_script() const { return {}; }

  virtual Result<WindowInfo> window_info(std::string_view label) {
    (void)label;
    return not_supported("reading window state");
  }
  virtual Result<std::vector<Monitor>> available_monitors() {
    return not_supported("listing monitors");
  }
  virtual Result<std::optional<Monitor>> primary_monitor() {
    return not_supported("reading the primary monitor");
  }
  virtual Result<PhysicalPosition> cursor_position() {
    return not_supported("reading the cursor position");
  }
  virtual Result<void> unmaximize(std::string_view label) {
    (void)label;
    return not_supported("unmaximizing a window");
  }
  // The web view's area, relative to its window's client area.
  virtual Result<Rect> webview_bounds(std::string_view label) {
    (void)label;
    return not_supported("reading web view bounds");
  }
  virtual Result<void> toggle_devtools(std::string_view label) {
    (void)label;
    return not_supported("developer tools");
  }
  // Blocks the caller until the player has chosen; nothing when the dialog was cancelled.
  virtual Result<std::optional<std::vector<std::string>>> show_file_dialog(
      const FileDialog& dialog) {
    (void)dialog;
    return not_supported("file dialogs");
  }
  virtual Result<void> unregister_shortcut(const Shortcut& shortcut) {
    (void)shortcut;
    return not_supported("unregistering hotkeys");
  }
  // Returns the desktop's id of the shown notification.
  virtual Result<std::uint32_t> show_notification(const Notification& notification) {
    (void)notification;
    return not_supported("notifications");
  }
  virtual Result<void> close_notification(std::uint32_t id) {
    (void)id;
    return not_supported("closing notifications");
  }
  // Opens an address with the desktop's default handler for it.
  virtual Result<void> open_with_default_handler(std::string_view address) {
    return start_program("xdg-open", address);
  }
  virtual Result<std::filesystem::path> base_directory(BaseDirectory directory) {
    return desktop_base_directory(directory);
  }
};

// The backend this program was built with (VELKARIS_BACKEND).
std::unique_ptr<Backend> make_platform_backend();

}  // namespace velkaris::shell
