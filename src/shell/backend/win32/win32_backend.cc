// The Windows backend: Win32 + Microsoft Edge WebView2.
//
// What it supports, one row per feature (the same rows in every backend; details in the files):
//  [x] window: hidden at its logical size for its monitor, dark title bar, per-monitor DPI v2, icon
//  [x] window attributes: maximizable, minimizable, resizable, closable, decorated (apply())
//  [x] window operations: all of BackendWindow's, in physical pixels; full screen borderless
//  [x] window events: close requests, resize, move, focus, scale and theme changes
//  [ ] window events: file drops (left to the web view)
//  [x] web view: WebView2Loader.dll first, 30 s to start, scripts before the first page, rebuilds
//  [x] failed loads: the client's page says why; retried 2, 4 … 60 s and on a network, not a cert
//  [x] hung pages: an unresponsive renderer reloaded after 15 s of reports; engine closed at exit
//  [x] host bridge: top-level messages only, each tied to its document by the page script's token
//  [x] web-process sandbox: the runtime's own, always on for its renderers
//  [ ] render path: the runtime's own choice (its GPU process falls back to software itself)
//  [x] local origin: http://velkaris.localhost through WebResourceRequested; anything else 404
//  [x] page permissions: PermissionRequested answered from the policy, for the frame it names
//  [x] new windows: never an engine window; to the browser by the page policy, else refused
//  [x] tray: Shell_NotifyIconW version 4, clicks, enter/move/leave, keyboard, TaskbarCreated
//  [x] menus: the tray's pop-up, disabled and check items; accelerators shown beside the label
//  [x] menus from pages: TrackPopupMenuEx at a position or the pointer, with submenus
//  [ ] menus from pages: a menu bar in the game window (by design, docs/bridge.md)
//  [x] tray icons from pages: more Shell_NotifyIconW icons, menus, clicks, their rectangles
//  [ ] tray icons from pages: enter/move/leave
//  [x] hotkeys: RegisterHotKey with MOD_NOREPEAT, releases by watching the key, Esc in dialogs
//  [x] message dialogs: TaskDialogIndirect on a thread of its own; custom buttons, Esc dismisses
//  [x] file dialogs: IFileOpenDialog / IFileSaveDialog on a thread of their own
//  [x] notifications: the tray icon's balloon (a toast on Windows 10+), one at a time, its click
//  [ ] notifications: action buttons (balloons have none)
//  [x] images: PNG, JPEG, ICO, BMP through WIC's own decoder; size checked before CopyPixels
//  [x] monitors and cursor: every monitor with its DPI scale, the primary one, the cursor
//  [x] developer tools: WebView2's DevTools window (a toggle only opens it), where built with them
//  [ ] developer tools: closing them (WebView2 cannot)
//  [x] programs: CreateProcessW with the argument quoted as one; addresses through explorer.exe
//  [x] tasks: worker threads kept for later tasks; posts through the loop's message window
//  [x] folders: Known Folders; the profile folder made and write-checked first
//  [x] single instance: a session mutex; a later start hands over to the running copy and ends
#include <objbase.h>
#include <windows.h>

#include "shell/backend/win32/backends.h"
#include "shell/backend/win32/compat.h"
#include "shell/backend/win32/dialogs.h"
#include "shell/backend/win32/file_dialogs.h"
#include "shell/backend/win32/hotkeys.h"
#include "shell/backend/win32/image_decoder.h"
#include "shell/backend/win32/known_folders.h"
#include "shell/backend/win32/launch.h"
#include "shell/backend/win32/loop.h"
#include "shell/backend/win32/monitors.h"
#include "shell/backend/win32/page.h"
#include "shell/backend/win32/page_bridge.h"
#include "shell/backend/win32/single_instance.h"
#include "shell/backend/win32/stand_in_page.h"
#include "shell/backend/win32/tray.h"
#include "shell/backend/win32/webview.h"
#include "shell/backend/win32/window.h"
#include "shell/support/task_pool.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

class Win32Backend final : public Backend {
 public:
  // `page_factory` makes what fills each window.
  explicit Win32Backend(PageFactory page_factory) : page_factory_(std::move(page_factory)) {}

  Result<void> init(EventSink& sink, const Context&) override {
    sink_ = &sink;
    // Before any window exists, for systems that did not understand the manifest's setting.
    enable_per_monitor_dpi_awareness();
    // WebView2 wants a single-threaded apartment on the UI thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) return make_error("cannot initialise COM");
    if (!loop_.init()) return make_error("cannot create the event loop's window");
    tray_ = std::make_unique<Tray>(sink);
    hotkeys_ = std::make_unique<Hotkeys>(sink);
    return success();
  }

  BackendLoop& loop() override { return loop_; }

  void before_exit() override { close_webview_engines(loop_); }

  Result<InstanceClaim> claim_instance(std::string_view identifier) override {
    return claim_single_instance(identifier, loop_, *sink_, instance_,
                                 [this](const std::string& line) { write_stderr(line); });
  }

  std::optional<std::string> local_data_dir() override {
    Result<std::string> folder = known_folder(BaseDirectory::kLocalData);
    if (!folder || folder->empty()) return std::nullopt;
    return *folder;
  }

  Result<std::unique_ptr<BackendWindow>> create_window(const WindowSetup& setup) override {
    return create_game_window(setup, *sink_, loop_, page_factory_);
  }

  BackendTray& tray() override { return *tray_; }
  BackendHotkeys& hotkeys() override { return *hotkeys_; }

  Result<DialogOutcome> show_message_dialog(const MessageDialog& dialog) override {
    const Hotkeys::EscapeForDialog escape(*hotkeys_);
    return win32::show_message_dialog(dialog, loop_);
  }

  Result<std::optional<std::vector<std::string>>> show_file_dialog(
      const FileDialog& dialog) override {
    const Hotkeys::EscapeForDialog escape(*hotkeys_);
    return run_file_dialog(dialog, loop_);
  }

  // A balloon is the tray icon's own: nothing to wait for.
  void show_notification(const Notification& notification, NotificationShown shown) override {
    shown(tray_->show_balloon(notification.title, notification.body.value_or("")));
  }
  Result<void> close_notification(std::uint32_t id) override { return tray_->hide_balloon(id); }

  Result<Image> decode_image(ImageFormat format, std::span<const std::uint8_t> encoded,
                             const ImageSizeCheck& check_size) override {
    return win32::decode_image(format, encoded, check_size);
  }

  Result<std::string> base_directory(BaseDirectory directory) override {
    return known_folder(directory);
  }

  Result<void> start_program(std::string_view program, std::string_view argument) override {
    return win32::start_program(program, argument);
  }
  Result<void> open_with_default_handler(std::string_view address) override {
    return open_in_browser(address);
  }

  void spawn_task(std::function<void()> task) override { tasks_.spawn(std::move(task)); }

  void sleep(std::chrono::milliseconds duration) override {
    // Messages queue up meanwhile and are handled once the loop runs again.
    Sleep(static_cast<DWORD>(duration.count()));
  }

  void write_stderr(std::string_view text) override { write_standard_error(text); }

  const bridge::LocalOrigin& local_origin() const override {
    // WebView2 intercepts http requests for a reserved host; it cannot own a custom scheme
    // without registering it for the whole environment up front.
    return bridge::kHttpLocalOrigin;
  }
  std::string bridge_transport_script() const override {
    return webview::bridge_transport_script();
  }

  Result<std::vector<Monitor>> available_monitors() override { return all_monitors(); }

  Result<std::optional<Monitor>> primary_monitor() override {
    for (Monitor& monitor : all_monitors()) {
      if (monitor.position == PhysicalPosition{0, 0}) return std::optional<Monitor>(monitor);
    }
    return std::optional<Monitor>();
  }

  Result<PhysicalPosition> cursor_position() override {
    POINT point{};
    if (!GetCursorPos(&point)) return make_error("cannot read the cursor position");
    return PhysicalPosition{point.x, point.y};
  }

 private:
  PageFactory page_factory_;
  EventSink* sink_ = nullptr;
  MessageLoop loop_;
  std::unique_ptr<SingleInstance> instance_;
  // Destroyed in the reverse order: the hotkeys before the tray, both before the loop.
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<Hotkeys> hotkeys_;
  // Last, so destroyed first: the tasks still running may post to the loop and open dialogs.
  TaskPool tasks_;
};

}  // namespace

std::unique_ptr<Backend> make_webview2_backend() {
  return std::make_unique<Win32Backend>(&create_webview_page);
}

std::unique_ptr<Backend> make_stand_in_backend() {
  return std::make_unique<Win32Backend>(&create_stand_in_page);
}

}  // namespace velkaris::shell::win32
