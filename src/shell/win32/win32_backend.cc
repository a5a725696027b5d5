// The Windows backend: Win32 + Microsoft Edge WebView2.
//
// What it supports:
//  [x] window: created hidden at its logical size scaled for its monitor, at the system's
//      default place; without thick frame and maximise box while not resizable / not
//      maximisable (double clicks on the title bar respect that); dark title bar (DWM
//      immersive dark mode); per-monitor DPI awareness (v2) set at run time; window icon
//  [x] operations in physical pixels: monitor, outer size with the frame, move, show (a
//      minimised window stays minimised; a maximise asked for while hidden waits for the
//      show), hide (SW_HIDE: off the screen and out of the taskbar), maximise, full screen
//      as a borderless monitor-sized window that restores the previous style and placement,
//      title, visibility, foreground (only when visible, not minimised, not in front)
//  [x] close requests go to the application; close_window hides at once and destroys later,
//      then reports kDestroyed; resize, move, focus, scale and theme changes are reported.
//      File drops are left to the web view (no kDragDrop)
//  [x] web view: WebView2Loader.dll from the program's folder, loaded at run time; profile
//      in %LOCALAPPDATA%\<identifier>; ICoreWebView2_8 required; a missing loader or runtime
//      gets a task dialog offering the download page, then a fatal (non-zero) exit; zoom
//      control off, accelerator keys on, dark default background; page scripts at document
//      creation; ContentLoading / NavigationCompleted as started / finished; ExecuteScript;
//      mute through ICoreWebView2_8::put_IsMuted; a crashed renderer is reloaded and a lost
//      browser process rebuilt
//  [x] host bridge: WebView2 messages with the sender's Source (top-level document only;
//      frames cannot call the bridge); the local origin http://velkaris.localhost served
//      through WebResourceRequested, exact host only
//  [x] tray: Shell_NotifyIconW version 4, tooltip, picture; left/right/middle down and up;
//      enter/move/leave (leave by watching the cursor); menu on the right-button press;
//      check items ticked before their menu event; re-added on TaskbarCreated
//  [x] hotkeys: RegisterHotKey with MOD_NOREPEAT; "already registered" reported as such;
//      releases noticed by watching the key; only keys we got are ever unregistered
//  [x] message dialogs: TaskDialogIndirect on a thread of its own, the caller waiting (the
//      loop thread keeps dispatching, so events queue); custom buttons, the first default;
//      Esc / Alt+F4 / close button = dismissed; no labels: the system's OK button
//  [x] programs: CreateProcessW with the argument quoted as one, handles closed at once;
//      worker-thread tasks; standard error written only when the process has the handle
//  [x] for pages: open and save dialogs (IFileOpenDialog / IFileSaveDialog on a thread of
//      their own, like task dialogs); notifications as the tray icon's balloon (a toast on
//      Windows 10 and later; the icon option is not used); the path operations' base folders
//      from Known Folders. Esc hotkeys are handed back to the system while a dialog is open
#include "shell/win32/win32_backend.h"

#include <objbase.h>
#include <shlobj.h>

#include <thread>

#include "shell/win32/compat.h"
#include "shell/win32/dialogs.h"
#include "shell/win32/file_dialogs.h"
#include "shell/win32/known_folders.h"
#include "shell/win32/launch.h"
#include "shell/win32/text.h"
#include "shell/win32/webview_page.h"

namespace velkaris::shell::win32 {

Win32Backend::Win32Backend(BackendOptions options) : options_(std::move(options)) {}

Win32Backend::~Win32Backend() {
  windows_.clear();
  hotkeys_.reset();
  tray_.reset();
}

Result<void> Win32Backend::init(EventSink& sink, const Context&) {
  sink_ = &sink;
  // Before any window exists; the manifest deliberately says nothing about DPI.
  enable_per_monitor_dpi_awareness();
  // WebView2 wants a single-threaded apartment on the UI thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return make_error("cannot initialise COM");
  if (!loop_.init()) return make_error("cannot create the event loop's window");
  tray_ = std::make_unique<Tray>(sink);
  hotkeys_ = std::make_unique<Hotkeys>(sink);
  return success();
}

int Win32Backend::run_loop() {
  return loop_.run([this] { sink_->loop_ready(); });
}

void Win32Backend::quit(int exit_code) { loop_.quit(exit_code); }

std::optional<std::filesystem::path> Win32Backend::local_data_dir() {
  Result<std::filesystem::path> folder = known_folder(BaseDirectory::kLocalData);
  if (!folder || folder->empty()) return std::nullopt;
  return *folder;
}

Result<GameWindow*> Win32Backend::find(std::string_view label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return make_error("no window labelled " + std::string(label));
  return found->second.get();
}

template <class Op>
auto Win32Backend::with_window(std::string_view label, Op op)
    -> decltype(op(std::declval<GameWindow&>())) {
  Result<GameWindow*> window = find(label);
  if (!window) return window.error();
  return op(**window);
}

Result<void> Win32Backend::create_window(const WindowSetup& setup) {
  if (setup.config == nullptr) return make_error("no window configuration");
  if (windows_.contains(setup.config->label)) {
    return make_error("a window labelled " + setup.config->label + " exists already");
  }
  Result<std::unique_ptr<GameWindow>> created = GameWindow::create(setup, *sink_, loop_);
  if (!created) return created.error();
  GameWindow& window = **created;
  windows_.emplace(setup.config->label, std::move(*created));
  if (Result<void> page = window.attach_page(options_.page_factory, setup); !page) {
    windows_.erase(setup.config->label);
    return page.error();
  }
  if (setup.config->visible) (void)window.show();
  return success();
}

Result<void> Win32Backend::close_window(std::string_view label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return make_error("no window labelled " + std::string(label));
  // Off the screen at once; destroyed once the events already queued for it have been
  // handled against a live window.
  (void)found->second->hide();
  loop_.post([this, name = found->first] {
    auto window = windows_.find(name);
    if (window == windows_.end()) return;
    windows_.erase(window);
    sink_->window_event(name, WindowEvent::Kind::kDestroyed);
  });
  return success();
}

Result<void> Win32Backend::show(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.show(); });
}
Result<void> Win32Backend::hide(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.hide(); });
}
Result<void> Win32Backend::set_position(std::string_view label, PhysicalPosition position) {
  return with_window(label, [&](GameWindow& w) { return w.set_position(position); });
}
Result<Monitor> Win32Backend::current_monitor(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.current_monitor(); });
}
Result<PhysicalSize> Win32Backend::outer_size(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.outer_size(); });
}
Result<bool> Win32Backend::is_maximizable(std::string_view label) {
  return with_window(label, [](GameWindow& w) -> Result<bool> { return w.is_maximizable(); });
}
Result<void> Win32Backend::set_maximizable(std::string_view label, bool maximizable) {
  return with_window(label, [&](GameWindow& w) { return w.set_maximizable(maximizable); });
}
Result<void> Win32Backend::maximize(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.maximize(); });
}
Result<void> Win32Backend::unmaximize(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.unmaximize(); });
}
Result<void> Win32Backend::set_resizable(std::string_view label, bool resizable) {
  return with_window(label, [&](GameWindow& w) { return w.set_resizable(resizable); });
}
Result<bool> Win32Backend::is_fullscreen(std::string_view label) {
  return with_window(label, [](GameWindow& w) -> Result<bool> { return w.is_fullscreen(); });
}
Result<void> Win32Backend::set_fullscreen(std::string_view label, bool fullscreen) {
  return with_window(label, [&](GameWindow& w) { return w.set_fullscreen(fullscreen); });
}
Result<std::string> Win32Backend::title(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.title(); });
}
Result<void> Win32Backend::set_title(std::string_view label, std::string_view title) {
  return with_window(label, [&](GameWindow& w) { return w.set_title(title); });
}
Result<bool> Win32Backend::is_visible(std::string_view label) {
  return with_window(label, [](GameWindow& w) -> Result<bool> { return w.is_visible(); });
}
Result<void> Win32Backend::set_foreground(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.set_foreground(); });
}
Result<WindowInfo> Win32Backend::window_info(std::string_view label) {
  return with_window(label, [](GameWindow& w) -> Result<WindowInfo> { return w.info(); });
}
Result<Rect> Win32Backend::webview_bounds(std::string_view label) {
  return with_window(label, [](GameWindow& w) -> Result<Rect> {
    RECT client{};
    GetClientRect(w.hwnd(), &client);
    return Rect{PhysicalPosition{0, 0}, PhysicalSize{static_cast<std::uint32_t>(client.right),
                                                     static_cast<std::uint32_t>(client.bottom)}};
  });
}

Result<void> Win32Backend::eval(std::string_view label, std::string_view script) {
  return with_window(label, [&](GameWindow& w) { return w.page()->eval(script); });
}
Result<std::string> Win32Backend::url(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.page()->url(); });
}
Result<void> Win32Backend::with_native(std::string_view label,
                                       const std::function<void(NativeWebView&)>& function) {
  return with_window(label, [&](GameWindow& w) { return w.page()->with_native(function); });
}
Result<void> Win32Backend::toggle_devtools(std::string_view label) {
  return with_window(label, [](GameWindow& w) { return w.page()->toggle_devtools(); });
}

Result<std::uint64_t> Win32Backend::create_menu_item(const MenuItemSpec& spec) {
  return tray_->create_item(spec);
}
Result<std::uint64_t> Win32Backend::create_menu(const std::vector<std::uint64_t>& items) {
  return tray_->create_menu(items);
}
Result<void> Win32Backend::create_tray(const TraySpec& spec) { return tray_->create_icon(spec); }

Result<void> Win32Backend::register_shortcut(const Shortcut& shortcut) {
  return hotkeys_->add(shortcut);
}
Result<void> Win32Backend::unregister_shortcut(const Shortcut& shortcut) {
  return hotkeys_->remove(shortcut);
}

Result<DialogOutcome> Win32Backend::show_message_dialog(const MessageDialog& dialog) {
  const Hotkeys::EscapeForDialog escape(*hotkeys_);
  return win32::show_message_dialog(dialog, loop_);
}

Result<std::optional<std::vector<std::string>>> Win32Backend::show_file_dialog(
    const FileDialog& dialog) {
  const Hotkeys::EscapeForDialog escape(*hotkeys_);
  return win32::run_file_dialog(dialog, loop_);
}

Result<std::uint32_t> Win32Backend::show_notification(const Notification& notification) {
  return tray_->show_balloon(notification.title, notification.body.value_or(""));
}

Result<void> Win32Backend::close_notification(std::uint32_t id) { return tray_->hide_balloon(id); }

Result<std::filesystem::path> Win32Backend::base_directory(BaseDirectory directory) {
  return win32::known_folder(directory);
}

Result<void> Win32Backend::start_program(std::string_view program, std::string_view argument) {
  return win32::start_program(program, argument);
}

Result<void> Win32Backend::open_with_default_handler(std::string_view address) {
  return win32::open_in_browser(address);
}

void Win32Backend::spawn_task(std::function<void()> task) { std::thread(std::move(task)).detach(); }

void Win32Backend::sleep(std::chrono::milliseconds duration) {
  // Messages queue up meanwhile and are handled once the loop runs again.
  Sleep(static_cast<DWORD>(duration.count()));
}

void Win32Backend::write_stderr(std::string_view text) {
  // A GUI program usually has no standard error; write only when someone gave it one.
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

const bridge::LocalOrigin& Win32Backend::local_origin() const {
  // WebView2 intercepts http requests for a reserved host; it cannot own a custom scheme
  // without registering it for the whole environment up front.
  return bridge::kHttpLocalOrigin;
}

std::string Win32Backend::bridge_transport_script() const { return webview_bridge_transport(); }

Result<std::vector<Monitor>> Win32Backend::available_monitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR handle, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFOEXW info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(handle, &info)) {
          Monitor monitor;
          monitor.name = narrow(info.szDevice);
          monitor.position = PhysicalPosition{info.rcMonitor.left, info.rcMonitor.top};
          monitor.size =
              PhysicalSize{static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
                           static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top)};
          monitor.scale_factor = dpi_for_monitor(handle) / 96.0;
          reinterpret_cast<std::vector<Monitor>*>(data)->push_back(std::move(monitor));
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

Result<std::optional<Monitor>> Win32Backend::primary_monitor() {
  Result<std::vector<Monitor>> all = available_monitors();
  if (!all) return all.error();
  for (Monitor& monitor : *all) {
    if (monitor.position == PhysicalPosition{0, 0}) return std::optional<Monitor>(monitor);
  }
  return std::optional<Monitor>();
}

Result<PhysicalPosition> Win32Backend::cursor_position() {
  POINT point{};
  if (!GetCursorPos(&point)) return make_error("cannot read the cursor position");
  return PhysicalPosition{point.x, point.y};
}

}  // namespace velkaris::shell::win32
