// The Linux desktop backend: GTK 3 + WebKitGTK 4.1 on X11, or natively on Wayland where there is
// no X display.
//
// What it supports:
//  [x] window: created hidden at its logical size; not resizable / not maximisable through
//      size hints and window-manager functions; dark theme preference; icon; title; destroying
//      the window object destroys the window and its web view without an event
//  [x] window operations: in physical pixels: monitor (geometry x scale), outer size with the
//      frame (asked of the window manager before the first map), move, show/hide (position
//      kept across hide), maximise (repeated once the window becomes resizable), unmaximise,
//      minimise and back,
//      full screen, title, visibility, bring to the foreground (visible, not minimised, not
//      active only), window state for pages, web view bounds; each operation's requests reach
//      the X server before it returns. On Wayland the compositor places the windows: a move
//      is an error (a window cannot place itself there), the position is not kept across
//      hide, and the outer size is the window's own (GTK draws its frame)
//  [x] window events: close requests go to the application (destroyed is reported by the
//      runtime); focus, move and resize are reported. File drops are not.
//  [x] web view: persistent profile in $XDG_DATA_HOME/<identifier>, cache in
//      $XDG_CACHE_HOME/<identifier>, SQLite cookies; dark background before the first paint;
//      in place of a failed load, a page saying why (no network, no answer, an untrusted
//      certificate, anything else) with a reload button, tried again after 2, 4, 8 … 60 s and
//      when GNetworkMonitor reports a network, never for a certificate; page scripts at
//      document start in every frame; started/finished page loads; fire-and-forget script
//      evaluation; URL; mute through the native web view; Ctrl+R and the shell's reload load
//      the address a stand-in page stands for, and end a hung page's engine process (known
//      from is-web-process-responsive, or no answer to a script within 3 s) and load it anew;
//      no zoom shortcuts; a page whose engine process dies is reloaded, until the third time
//      in a minute: then a message page offers it; every web process ended as the program
//      ends; a page's new window (create, NEW_WINDOW_ACTION) never an engine window: its
//      address to the browser by the page policy, the requester known by the engine's
//      referrer (WebKitGTK names no frame)
//  [x] host bridge: a web extension in every web process gives each document its own
//      transport and sends calls with the calling document's address; calls from a document
//      its frame no longer shows are refused, and answers go back to the calling document only
//  [x] web-process sandbox: WebKit's (bubblewrap, seccomp, D-Bus proxy) in every web context,
//      the extension's folder bound read-only; off, with one line on standard error, where a
//      trial run of bubblewrap fails
//  [x] local origin: velkaris://localhost, a secure, CORS-enabled scheme answered on the
//      event-loop thread; anything else under the scheme is 404
//  [x] page permissions: "permission-request" answered at once from the application's policy
//      (pointer lock, geolocation, notifications, user media as camera / microphone / screen,
//      clipboard, device info, media key systems, storage access; any other request denied);
//      WebKitGTK names no requesting frame, so the requester is the page the view shows.
//      Autoplay is no permission in WebKitGTK: the engine's own autoplay policy applies
//  [x] tray: a StatusNotifierItem while the session bus has a watcher with a host (icon as
//      pixmap, tooltip, Activate / SecondaryActivate / ContextMenu reported as left / middle /
//      right clicks, menu over dbusmenu; the first icon only), else (on X11 only) an XEmbed
//      GtkStatusIcon with press/release of left, right, middle; menu popped up on the
//      right-button press (and the left one when asked); tooltip; icon. Follows the watcher
//      and its host as they come and go; a watcher that refuses or does not answer, or a lost
//      bus, leaves the XEmbed icon (on Wayland: no icon, and the menu is the host's to draw).
//      No enter/move/leave events (neither reports them). Shown only once a watcher's host
//      has the item or a tray host has embedded the icon, which the application can ask.
//  [x] menus: items, check items (ticked before their menu event), disabled items;
//      accelerators are shown beside the label only, never bound to their keys (nor published
//      over dbusmenu)
//  [x] menus from pages: pop-ups over the web view at a position or the pointer (GtkMenu with
//      items, check items, disabled items, submenus); no menu bar in the game window, by
//      design (see docs/bridge.md)
//  [x] tray icons from pages: XEmbed icons only (the StatusNotifierItem path is the client's;
//      none on Wayland), picture, tooltip, title, shown or hidden, a menu on right (and left)
//      press; press and release of left, right, middle; their geometry for positions beside
//      them
//  [x] hotkeys: on X11, key grabs on the root window with Caps/Num Lock variants, BadAccess as
//      an error, no auto-repeat, releases, unregistering; Esc grabs released while one of our
//      dialogs is open. On Wayland, the desktop portal's GlobalShortcuts: asked at start; a
//      hotkey is an error at once where the portal lacks the interface, and one added before
//      its answer waits for it (given up with a line on standard error if the answer is no);
//      the hotkeys of one turn of the loop are bound in one session (a change binds the whole
//      set in a new one), with their combination as the preferred trigger; Activated and
//      Deactivated as press and release; a binding the desktop turns down is written to
//      standard error. Esc presses are dropped while one of our dialogs is open, but the
//      compositor keeps the key from the dialog
//  [x] message dialogs: title, text, icon, custom buttons (first default), Esc = dismissed;
//      blocking on the loop thread (nested loop), non-blocking for the loop from tasks; a
//      task's question still open when the loop ends is answered as dismissed
//  [x] file dialogs: the desktop's native chooser, modal on the event-loop thread: open (one or
//      several), folder, save with overwrite confirmation; start folder or name; filters by
//      extension
//  [x] notifications: the freedesktop notification service on the session bus, asynchronous
//      (an answer within 3 s or an error); title, body, icon name; closing by id; action
//      buttons and the click on the notification where the service shows actions
//      (GetCapabilities); ActionInvoked and NotificationClosed of our own notifications
//      reported
//  [x] images: PNG, JPEG, ICO and BMP through GdkPixbuf's loader for that format only; the
//      declared size is checked in size-prepared and a refused one stops the loader before it
//      allocates pixels
//  [x] monitors and cursor: every monitor, the primary one (the first when none is marked),
//      the pointer's position, all in physical pixels
//  [x] developer tools: the WebKit inspector, opened and closed per web view; in a build without
//      them (WindowConfig::devtools) no Inspect item and no Ctrl+Shift+I (enable-developer-extras)
//  [x] programs: started from PATH without a shell, not waited for; addresses opened with
//      xdg-open
//  [x] tasks: a pool of worker threads; tasks posted to the event loop run after what it has
//      queued already; sleep blocks the loop thread (X and GTK events wait); SIGTERM, SIGINT
//      and SIGHUP end the loop with 0
//  [x] folders: the XDG base folders; local data in $XDG_DATA_HOME; the profile folder made
//      and write-checked before the engine gets it
//  [x] single instance: a name on the session bus from the identifier, serving
//      org.freedesktop.Application; a later start calls its Activate and ends
#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "shell/backend/gtk/dialogs.h"
#include "shell/backend/gtk/file_dialogs.h"
#include "shell/backend/gtk/hotkeys.h"
#include "shell/backend/gtk/launch.h"
#include "shell/backend/gtk/loop.h"
#include "shell/backend/gtk/monitors.h"
#include "shell/backend/gtk/notifications.h"
#include "shell/backend/gtk/page_bridge.h"
#include "shell/backend/gtk/pixbuf.h"
#include "shell/backend/gtk/single_instance.h"
#include "shell/backend/gtk/tray.h"
#include "shell/backend/gtk/window.h"
#include "shell/backend/platform_backend.h"
#include "shell/support/task_pool.h"

namespace velkaris::shell {
namespace gtk {
namespace {

class GtkBackend final : public Backend {
 public:
  GtkBackend() = default;

  ~GtkBackend() override {
    // A task waiting for a dialog would keep the pool from finishing: the loop that would show
    // the answer has ended, so the question is answered for it first.
    if (dialogs_) dialogs_->dismiss_waiting();
    tasks_.reset();
    dialogs_.reset();
    hotkeys_.reset();
    tray_.reset();
    notifications_.reset();
  }

  Result<void> init(EventSink& sink, const Context& context) override {
    sink_ = &sink;
    // An X display first where there is one: the hotkeys' key grabs and the XEmbed tray work
    // there only (a Wayland session with XWayland sets DISPLAY too). Without one, GTK's own
    // Wayland backend.
    gdk_set_allowed_backends("x11,wayland");
    if (!gtk_init_check(nullptr, nullptr)) {
      return make_error(
          "cannot open a display: neither an X display (DISPLAY) nor a Wayland one "
          "(WAYLAND_DISPLAY) could be opened");
    }
    if (!context.config.program_name.empty()) g_set_prgname(context.config.program_name.c_str());
    app_name_ = context.config.product_name;
    if (!context.config.product_name.empty()) {
      g_set_application_name(context.config.product_name.c_str());
    }
    loop_.adopt_current_thread();
    loop_.quit_on_termination_signals();
    tray_ = create_tray(sink);
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
      hotkeys_ = create_x11_hotkeys(sink);
    } else {
      // Said in the same words as a hotkey refused at once, though it comes later.
      hotkeys_ = create_portal_hotkeys(sink, [this](const Shortcut& shortcut,
                                                    const std::string& reason) {
        write_stderr("failed to register hotkey \"" + to_string(shortcut) + "\": " + reason + "\n");
      });
    }
    dialogs_ = std::make_unique<Dialogs>(loop_, *hotkeys_);
    notifications_ = std::make_unique<Notifications>(
        sink, app_name_, context.config.texts.notification_default_action);
    return success();
  }

  BackendLoop& loop() override { return loop_; }

  Result<InstanceClaim> claim_instance(std::string_view identifier) override {
    return claim_single_instance(identifier, *sink_, instance_,
                                 [this](const std::string& line) { write_stderr(line); });
  }

  std::optional<std::string> local_data_dir() override {
    const char* dir = g_get_user_data_dir();
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    return std::string(dir);
  }

  Result<std::unique_ptr<BackendWindow>> create_window(const WindowSetup& setup) override {
    PageViewHost host{
        .open_in_browser =
            [this](std::string_view address) { return open_with_default_handler(address); },
        .views = &views_,
    };
    return create_game_window(setup, *sink_, std::move(host));
  }

  void before_exit() override { views_.end_web_processes(); }

  BackendTray& tray() override { return *tray_; }
  BackendHotkeys& hotkeys() override { return *hotkeys_; }

  Result<DialogOutcome> show_message_dialog(const MessageDialog& dialog) override {
    return dialogs_->show(dialog);
  }
  Result<std::optional<std::vector<std::string>>> show_file_dialog(
      const FileDialog& dialog) override {
    return run_file_dialog(dialog, *hotkeys_);
  }

  Result<void> start_program(std::string_view program, std::string_view argument) override {
    return gtk::start_program(program, argument);
  }

  void spawn_task(std::function<void()> task) override { tasks_->spawn(std::move(task)); }

  void sleep(std::chrono::milliseconds duration) override {
    // X and GTK events queue up meanwhile and are handled once the loop runs again.
    std::this_thread::sleep_for(duration);
  }

  void write_stderr(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }

  std::string bridge_transport_script() const override { return gtk::bridge_transport_script(); }

  Result<std::vector<Monitor>> available_monitors() override { return all_monitors(); }
  Result<std::optional<Monitor>> primary_monitor() override { return gtk::primary_monitor(); }
  Result<PhysicalPosition> cursor_position() override { return gtk::cursor_position(); }

  void show_notification(const Notification& notification, NotificationShown shown) override {
    notifications_->show(notification, std::move(shown));
  }
  Result<void> close_notification(std::uint32_t id) override { return notifications_->close(id); }

  Result<Image> decode_image(ImageFormat format, std::span<const std::uint8_t> encoded,
                             const ImageSizeCheck& check_size) override {
    return gtk::decode_image(format, encoded, check_size);
  }

 private:
  EventSink* sink_ = nullptr;
  PageViewList views_;  // outlives the windows, which the runtime destroys first
  std::unique_ptr<SingleInstance> instance_;
  std::string app_name_;  // names the application's notifications
  MainLoop loop_;
  std::unique_ptr<BackendTray> tray_;
  std::unique_ptr<Hotkeys> hotkeys_;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<Notifications> notifications_;
  // Ended first, in the destructor: a task may use everything above until it returns.
  std::unique_ptr<TaskPool> tasks_ = std::make_unique<TaskPool>();
};

}  // namespace
}  // namespace gtk

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace velkaris::shell
