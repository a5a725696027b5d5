// What a platform backend implements: the application-wide Backend and one BackendWindow per
// window. Client code never sees these interfaces: it uses the handles of app.h and tray.h,
// which reach them through the runtime. The runtime owns the windows by label and closes them
// (see Runtime::close_window); a backend only makes and operates them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/common/bridge_call.h"
#include "shell/common/context.h"
#include "shell/common/dialog.h"
#include "shell/common/events.h"
#include "shell/common/geometry.h"
#include "shell/common/native.h"
#include "shell/common/operation_types.h"
#include "shell/common/result.h"
#include "shell/common/shortcut.h"
#include "shell/common/window_flags.h"
#include "shell/policy/local_origin.h"
#include "shell/policy/page_permissions.h"
#include "shell/support/base_directories.h"
#include "shell/support/profile_folder.h"

namespace velkaris::shell {

// A menu as a page made it, at the moment it is shown: the backend shows this copy and reports
// choices by the entries' handles. Submenus nest; the host bounds its size and depth.
struct PageMenuEntry {
  enum class Kind { kItem, kCheck, kSubmenu };
  Kind kind = Kind::kItem;
  std::uint64_t handle = 0;  // the page's resource id of the item
  std::string text;
  bool enabled = true;
  bool checked = false;              // kCheck
  std::vector<PageMenuEntry> items;  // kSubmenu
};

struct PageMenu {
  std::uint64_t source = 0;  // the menu's handle (a pop-up) or the tray icon's (its menu)
  std::vector<PageMenuEntry> items;
};

struct PageMenuChoice {
  std::uint64_t source = 0;
  std::uint64_t item = 0;
};

// A tray icon a page made. The backend keeps it apart from the application's own icons: its
// events go to EventSink::page_tray_event and its menu's to page_menu_event.
struct PageTraySpec {
  std::optional<Image> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  bool visible = true;
  std::optional<PageMenu> menu;
  bool menu_on_left_click = true;
};

// Where a backend delivers what happens. Events are handled one at a time on the event-loop
// thread, in the order they arrive; an event that arrives while a hook or handler runs (from a
// nested dialog loop, say) waits until it has returned.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // The loop has started (its first event): the sink creates the windows and runs the setup
  // hook.
  virtual void loop_ready() = 0;
  virtual void page_load(std::string_view webview_label, const PageLoadEvent& event) = 0;
  // A close request is never acted on by the backend itself: the sink decides after the
  // window-event hooks have run, and destroys the window when the close goes ahead.
  virtual void window_event(std::string_view window_label, WindowEvent::Kind kind) = 0;
  virtual void tray_icon_event(const TrayIconEvent& event) = 0;
  // For a check item the backend has flipped the tick already.
  virtual void menu_event(const MenuEvent& event) = 0;
  // One kPressed per press (no auto-repeat), one kReleased per release.
  virtual void shortcut_event(const Shortcut& shortcut, ShortcutState state) = 0;
  // The player chose an item of a menu a page had shown (a pop-up or a page's tray icon menu).
  // For a check item the backend has flipped the tick already. Never reaches the application's
  // own menu handlers.
  virtual void page_menu_event(const PageMenuChoice& choice) { (void)choice; }
  // Mouse activity over a tray icon a page made, `tray` being the handle the host gave it.
  virtual void page_tray_event(std::uint64_t tray, const TrayIconEvent& event) {
    (void)tray;
    (void)event;
  }
  // A page called the host bridge. The sink answers through call.frame, possibly later.
  virtual void bridge_call(bridge::BridgeCall call) { (void)call; }
  // Another start of the program handed over to this one (see Backend::claim_instance).
  virtual void second_instance() {}
  // A notification this backend showed was acted on or went away. Events of notifications
  // the backend did not show (other programs') are never reported.
  virtual void notification_event(const NotificationEvent& event) { (void)event; }
  // A request under the local origin (a path such as "/index.html"). Answered at once, on the
  // event-loop thread.
  virtual LocalResponse local_request(std::string_view path) {
    (void)path;
    return {};
  }
};

using NotificationShown = std::function<void(Result<std::uint32_t>)>;

// The encoded image formats pages may hand the host. The bridge tells them by their first
// bytes, so that a decoder only ever parses the format it was made for.
enum class ImageFormat { kPng, kJpeg, kIco, kBmp };

// "PNG", "JPEG", "ICO", "BMP".
inline std::string_view image_format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng:
      return "PNG";
    case ImageFormat::kJpeg:
      return "JPEG";
    case ImageFormat::kIco:
      return "ICO";
    case ImageFormat::kBmp:
      return "BMP";
  }
  return "image";
}

// Accepts an image's size in pixels, or refuses it with the reason. A decoder asks with the
// size the image declares before it allocates any pixels, and again with the size it decoded.
using ImageSizeCheck = std::function<Result<void>(std::uint32_t width, std::uint32_t height)>;

enum class InstanceClaim { kFirst, kHandedOver };

struct WindowSetup {
  const WindowConfig* config = nullptr;
  // The application's: its name and the words the window's own pages and dialogs show (texts).
  // Kept by the runtime for as long as it has windows.
  const AppConfig* app_config = nullptr;
  std::optional<std::string> profile_dir;  // UTF-8; nothing: the engine's default place
  std::optional<Image> icon;
  std::vector<std::string> init_scripts;  // run at document start in every page and frame
  // Decides every permission request of the window's pages, with the backend's local origin;
  // never null (the runtime gives a deny-all policy when the application gave none).
  std::shared_ptr<const PagePermissionPolicy> page_permissions;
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

// One window and the web view it holds, as a backend implements them. Backend::create_window
// makes it; the runtime owns it, keeps it by label and decides when it goes: destroying the
// object destroys the native window, with no event of its own (the runtime reports kDestroyed).
// Every call comes on the event-loop thread. Sizes and positions are physical pixels.
class BackendWindow {
 public:
  virtual ~BackendWindow() = default;

  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> set_position(PhysicalPosition outer_top_left) = 0;
  virtual Result<Monitor> current_monitor() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  // Applies a change of one of the attributes of common/window_flags.h. The runtime keeps
  // their values: a backend never answers a read of them.
  virtual Result<void> apply(WindowFlag flag, bool value) = 0;
  // Every read of an attribute comes here first, so that a window the platform can no longer
  // reach fails it (the headless backend injects its faults here); the value is the runtime's.
  virtual Result<void> read_flag(WindowFlag flag) {
    (void)flag;
    return success();
  }
  virtual Result<void> maximize() = 0;
  // To the taskbar (or the dock); the player brings it back from there.
  virtual Result<void> minimize() = 0;
  // Back from the taskbar to the state it was minimised from; nothing for a window that is not
  // minimised.
  virtual Result<void> unminimize() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<void> set_fullscreen(bool fullscreen) = 0;
  virtual Result<std::string> title() = 0;
  virtual Result<void> set_title(std::string_view title) = 0;
  virtual Result<bool> is_visible() = 0;
  // Brings a visible, not minimised window to the front; does nothing otherwise.
  virtual Result<void> set_foreground() = 0;

  // The web view.
  virtual Result<void> eval(std::string_view script) = 0;  // fire and forget
  // The application's reload: `script` runs in the page, which reloads itself. Where the view
  // shows the backend's own page in place of one that could not be loaded, or its page has
  // stopped answering, that page's address is loaded anew instead (the hung engine process
  // ended first), since no script could help there. A backend that tells neither keeps the
  // default, the script alone.
  virtual Result<void> reload(std::string_view script) { return eval(script); }
  virtual Result<std::string> url() = 0;
  virtual Result<void> with_native(const std::function<void(NativeWebView&)>& function) = 0;

  // --- For the host operations of pages. A backend that lacks one keeps the default, which
  // fails with "... is not supported on this platform". ---
  virtual Result<WindowInfo> info() { return not_supported("reading window state"); }
  virtual Result<void> unmaximize() { return not_supported("unmaximizing a window"); }
  // The web view's area, relative to the window's client area.
  virtual Result<Rect> webview_bounds() { return not_supported("reading web view bounds"); }
  virtual Result<void> toggle_devtools() { return not_supported("developer tools"); }
  // Pops `menu` up over the web view, at `position` (physical pixels from the web view's
  // top-left corner) or at the pointer. Returns once the menu is up (or, where the system's
  // menu runs a loop of its own, once it has closed); a choice arrives through
  // EventSink::page_menu_event, a dismissal reports nothing.
  virtual Result<void> popup_menu(const PageMenu& menu, std::optional<PhysicalPosition> position) {
    (void)menu;
    (void)position;
    return not_supported("showing menus from pages");
  }
};

// The event loop a backend runs on.
class BackendLoop {
 public:
  virtual ~BackendLoop() = default;
  // Runs `first` as the loop's first event, then delivers events on the calling thread until
  // quit(). Returns the exit code.
  virtual int run(std::function<void()> first) = 0;
  // Any thread: the loop ends once the event being handled has returned.
  virtual void quit(int exit_code) = 0;
  // Any thread: runs `task` on the loop's thread after what the loop has queued already. The
  // runtime destroys a closed window this way, once the events that arrived for it have been
  // handled.
  virtual void post(std::function<void()> task) = 0;
};

// The application's menus and its notification-area icon. Handles are the backend's own
// numbers. Every call comes on the event-loop thread.
class BackendTray {
 public:
  virtual ~BackendTray() = default;
  virtual Result<std::uint64_t> create_menu_item(const MenuItemSpec& spec) = 0;
  virtual Result<std::uint64_t> create_menu(const std::vector<std::uint64_t>& items) = 0;
  virtual Result<void> create_icon(const TraySpec& spec) = 0;
  // Whether the icon `id` is on the screen now: a desktop without a tray host (or a
  // notification area that refused it) shows none, and nothing can be clicked to come back.
  virtual bool icon_shown(std::string_view id) const = 0;

  // --- Tray icons of pages, by the handle the host chose (`tray`), apart from the icons
  // above. A backend that lacks them keeps the defaults, which fail with "... is not supported
  // on this platform". ---
  virtual Result<void> add_page_icon(std::uint64_t tray, const PageTraySpec& spec) {
    (void)tray;
    (void)spec;
    return not_supported("tray icons from pages");
  }
  // Shows `spec` from now on in place of what the icon had.
  virtual Result<void> update_page_icon(std::uint64_t tray, const PageTraySpec& spec) {
    (void)tray;
    (void)spec;
    return not_supported("tray icons from pages");
  }
  // Takes the icon away; nothing for an unknown handle.
  virtual void remove_page_icon(std::uint64_t tray) { (void)tray; }
  // Where the icon is on the screen, in physical pixels; an error where the desktop does not
  // tell (the icon is not shown, or its host keeps the place to itself).
  virtual Result<Rect> page_icon_rect(std::uint64_t tray) {
    (void)tray;
    return not_supported("reading where a tray icon is");
  }
};

// System-wide hotkeys. Their presses go to EventSink::shortcut_event. Every call comes on the
// event-loop thread.
class BackendHotkeys {
 public:
  virtual ~BackendHotkeys() = default;
  // A combination another program holds already is an error, and nothing stays registered.
  virtual Result<void> add(const Shortcut& shortcut) = 0;
  // An error when the combination is not registered.
  virtual Result<void> remove(const Shortcut& shortcut) = 0;
};

// The application-wide side of a platform: the event loop, window creation, the tray,
// hotkeys, dialogs, programs, notifications and folders.
//
// Threading: every call comes on the event-loop thread except show_message_dialog(),
// spawn_task(), write_stderr() and the loop's quit() and post(), which may also come from task
// threads.
class Backend {
 public:
  virtual ~Backend() = default;
  // The loop has ended and the process is about to exit: what must let go of what it holds (a
  // web engine of a profile folder) is closed here, briefly. Nothing is reported any more.
  virtual void before_exit() {}

  // Connects to the desktop. The loop, tray and hotkeys live from a successful init() on.
  virtual Result<void> init(EventSink& sink, const Context& context) = 0;
  virtual BackendLoop& loop() = 0;
  // The per-user local application-data folder (UTF-8), or nothing when it cannot be resolved.
  virtual std::optional<std::string> local_data_dir() = 0;

  // A window and its web view, as `setup` describes them: shown at once when the
  // configuration says so, and its page loading. Its events name it by its label.
  virtual Result<std::unique_ptr<BackendWindow>> create_window(const WindowSetup& setup) = 0;

  virtual BackendTray& tray() = 0;
  virtual BackendHotkeys& hotkeys() = 0;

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

  virtual Result<std::vector<Monitor>> available_monitors() {
    return not_supported("listing monitors");
  }
  virtual Result<std::optional<Monitor>> primary_monitor() {
    return not_supported("reading the primary monitor");
  }
  virtual Result<PhysicalPosition> cursor_position() {
    return not_supported("reading the cursor position");
  }
  // Blocks the caller until the player has chosen; nothing when the dialog was cancelled.
  virtual Result<std::optional<std::vector<std::string>>> show_file_dialog(
      const FileDialog& dialog) {
    (void)dialog;
    return not_supported("file dialogs");
  }
  // Shows a notification. `shown` gets the desktop's id for it, or the error, on the event-loop
  // thread: at once, or later where the desktop answers over IPC, so that a slow or hung
  // notification service never holds the loop. What then becomes of it (an action chosen, the
  // notification gone) goes to EventSink::notification_event under that id.
  virtual void show_notification(const Notification& notification, NotificationShown shown) {
    (void)notification;
    shown(not_supported("notifications"));
  }
  // Takes a shown notification away. Where the desktop answers over IPC, the request is sent
  // and not waited for: a notification the service fails to close goes away by itself.
  virtual Result<void> close_notification(std::uint32_t id) {
    (void)id;
    return not_supported("closing notifications");
  }
  // Opens an address with the desktop's default handler for it.
  virtual Result<void> open_with_default_handler(std::string_view address) {
    return start_program("xdg-open", address);
  }
  // The folder as a UTF-8 path.
  virtual Result<std::string> base_directory(BaseDirectory directory) {
    return desktop_base_directory(directory);
  }
  // Decodes `encoded`, data of `format`, into RGBA pixels (straight alpha; opaque formats get
  // 255). A size `check_size` refuses ends the decoding with its error, before the pixels are
  // allocated; damaged data is an error naming the format.
  virtual Result<Image> decode_image(ImageFormat format, std::span<const std::uint8_t> encoded,
                                     const ImageSizeCheck& check_size) {
    (void)format;
    (void)encoded;
    (void)check_size;
    return not_supported("decoding images");
  }
  // Makes this process the running copy of the program `identifier` names, for this user.
  // kHandedOver: another copy runs and has been asked to come forward; this one must end.
  // While this copy runs, later starts reach EventSink::second_instance(). Without a way to
  // tell, every start is the first.
  virtual Result<InstanceClaim> claim_instance(std::string_view identifier) {
    (void)identifier;
    return InstanceClaim::kFirst;
  }
  // Makes the web engine's profile folder ready: created, and taking files.
  virtual Result<void> prepare_profile_folder(const std::string& folder) {
    return prepare_profile_folder_on_disk(folder);
  }
};

}  // namespace velkaris::shell
