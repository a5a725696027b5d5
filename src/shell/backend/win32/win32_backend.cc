// The Windows backend: Win32 + Microsoft Edge WebView2.
//
// What it supports:
//  [x] window: created hidden at its logical size scaled for its monitor, at the system's
//      default place; without thick frame and maximise box while not resizable / not
//      maximisable (double clicks on the title bar respect that); dark title bar (DWM
//      immersive dark mode); per-monitor DPI awareness (v2) from the manifest, set at run time
//      where the system did not understand it; window icon
//  [x] window operations: in physical pixels: monitor, outer size with the frame, move, show
//      (a minimised window stays minimised; a maximise asked for while hidden waits for the
//      show), hide (SW_HIDE: off the screen and out of the taskbar), maximise, unmaximise,
//      minimise and back,
//      full screen as a borderless monitor-sized window that restores the previous style and
//      placement, title, visibility, foreground (only when visible, not minimised, not in
//      front), the window's state for pages
//  [x] window events: close requests go to the application; resize, move, focus, scale and
//      theme changes are reported; destroyed is reported by the runtime (destroying a window
//      reports nothing). File drops are left to the web view (no kDragDrop)
//  [x] web view: compiled against Microsoft's WebView2.h (the pinned SDK); the engine started
//      through Microsoft's WebView2Loader.dll beside the program (loaded from that folder only),
//      else by our own fallback (webview2_loader.cc): the BrowserExecutableFolder policy or
//      WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (a fixed-version runtime), else the Evergreen runtime
//      EdgeUpdate recorded (Stable, Beta, Dev, Canary, reversed by the channel preference or
//      search kind; machine-wide before per-user), runtimes older than 97.0.1072.54 passed over;
//      the UserDataFolder policy / WEBVIEW2_USER_DATA_FOLDER honoured, and the WEBVIEW2_*
//      variables passed on to the loader, which reads none; the engine DLL never unloaded.
//      Profile in %LOCALAPPDATA%\<identifier>; ICoreWebView2_8 required. The first start given
//      30 s. A task dialog tells the player why the engine cannot start (runtime missing or too
//      old, or no answer in time, each offering the runtime's download; profile folder
//      unwritable or full; profile held by another process; anything else with its HRESULT),
//      then a fatal (non-zero) exit; zoom control off, accelerator keys on (Ctrl+R reloads);
//      dark default background from WEBVIEW2_DEFAULT_BACKGROUND_COLOR, set before the engine
//      starts; page scripts at document creation, the first page loaded once they are in
//      place; ContentLoading / NavigationCompleted as started / finished; ExecuteScript; mute
//      through ICoreWebView2_8::put_IsMuted; an element's full screen takes the window with it;
//      minimised, the page keeps its size, and minimised or hidden it stays visible to the
//      engine (IsVisible), whose throttling of a hidden page's timers would stop the game's
//      keep-alive (bench/hidden_timers: the client's side measured under Wine; that the real
//      runtime keeps such a page's timers at 1 Hz needs a real PC). Every engine handler returns
//      before the application acts on the event (posted to the loop: WebView2 allows no nested loop
//      or modal UI inside them). A crashed renderer is reloaded, until the third time in a minute:
//      then a message page (NavigateToString) leads back to the page's address; an unresponsive
//      renderer is reloaded only after 15 s of repeated reports; a lost browser process is rebuilt
//      on the runtime installed now once BrowserProcessExited has come (at most 10 s), tried again
//      three times, the application's refresh and mute kept for it meanwhile; each with a line
//      on standard error. At the end the engine is closed and given 5 s to release the profile.
//      The smoke-test program has a stand-in page without an engine
//  [x] failed loads: the client's page at the failed address, retried but for a bad certificate
//  [x] host bridge: WebView2 messages with the sender's Source, from the top-level document
//      only: frames cannot call the bridge. Each call tied to its document by a token the page
//      script makes at the document's creation, learnt for the shown document through a query
//      only it can answer, never by address; what is posted to a document kept until it has it
//      and posted again once no navigation is pending (the engine drops it meanwhile)
//  [x] web-process sandbox: the runtime's own, always on for its renderer processes; nothing
//      to turn on
//  [ ] render path: the runtime's own choice (its GPU process falls back to software itself)
//  [x] local origin: http://velkaris.localhost served through WebResourceRequested, answered
//      from the loop under a deferral; exact host only, anything else the filter sees is 404
//  [x] page permissions: PermissionRequested answered inside the event from the application's
//      policy, for the frame the engine names inside the view's top-level document; every kind
//      of the SDK mapped, newer ones denied; the answer is not kept in the profile. Full screen
//      and pointer lock are no permissions in WebView2
//  [x] new windows: NewWindowRequested always handled, so the engine never opens a window of
//      its own; a request the page policy lets through (a click on an http(s) address in a
//      site or local frame of a site or local page, the frame named by
//      ICoreWebView2NewWindowRequestedEventArgs3) opens in the player's browser, the way the
//      tray's addresses do; anything else is refused. An engine that names no frame opens
//      nothing
//  [x] tray: Shell_NotifyIconW version 4, tooltip, picture; left/right/middle down and up;
//      enter/move/leave (leave by watching the cursor); menu on the right-button press;
//      the keyboard (Enter or Space as a left click, the menu key or Shift+F10 for the menu);
//      re-added on TaskbarCreated; shown only while the notification area has taken it
//  [x] menus: the tray icon's pop-up menu; disabled items greyed; check items ticked before
//      their menu event; accelerators shown beside the label only
//  [x] menus from pages: TrackPopupMenuEx at a position or the pointer (items, check items,
//      disabled items, submenus); the call returns once the menu has closed; no menu bar in
//      the game window, by design (see docs/bridge.md)
//  [x] tray icons from pages: more Shell_NotifyIconW icons of the tray window under their own
//      ids; picture, tooltip (the title where there is none), shown or hidden, a menu on the
//      right (and left) press; left/right/middle down and up (no enter/move/leave);
//      Shell_NotifyIconGetRect for positions beside them; re-added on TaskbarCreated
//  [x] hotkeys: RegisterHotKey with MOD_NOREPEAT; "already registered" reported as such;
//      releases noticed by watching the key; only keys we got are ever unregistered; Esc
//      hotkeys are handed back to the system while a dialog is open
//  [x] message dialogs: TaskDialogIndirect on a thread of its own, the caller waiting (the
//      loop thread keeps dispatching, so events queue); custom buttons, the first default;
//      Esc / Alt+F4 / close button = dismissed; no labels: the system's OK button
//  [x] file dialogs: open and save (IFileOpenDialog / IFileSaveDialog on a thread of their
//      own, like task dialogs)
//  [x] notifications: the tray icon's balloon (a toast on Windows 10 and later), one at a
//      time; the icon option is not used; a click on it reported as the action "default",
//      its time out, close or replacement as closed. No buttons: balloons have none
//  [x] images: PNG, JPEG, ICO (the largest image) and BMP through WIC's decoder for that
//      format only; the frame's size is checked before CopyPixels decodes a pixel
//  [x] monitors and cursor: every monitor with its scale from its DPI; the primary one is the
//      one at the desktop's origin; the cursor's position in physical pixels
//  [x] developer tools: WebView2's DevTools window; a toggle only opens it (WebView2 cannot
//      close it), and the stand-in page has none. A build without them (WindowConfig::devtools)
//      turns off DevTools (F12, Ctrl+Shift+I, Inspect) and the status bar
//  [x] programs: CreateProcessW with the argument quoted as one, handles closed at once;
//      addresses opened through explorer.exe from the Windows folder; standard error written
//      only when the process has the handle
//  [x] tasks: worker threads kept for later tasks; work posted to the loop thread through the
//      loop's message window
//  [x] folders: the path operations' base folders and the local data folder from Known Folders;
//      the profile folder made and write-checked before the engine gets it
//  [x] single instance: a mutex in the session's namespace named after the identifier; a later
//      start sends the running copy's loop window a message, lets it take the foreground, ends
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
