// The Linux desktop backend: GTK 3 + WebKitGTK 4.1 on X11, or natively on Wayland where there is
// no X display.
//
// What it supports, one row per feature (the same rows in every backend; details in the files):
//  [x] window: hidden at its logical size, size hints and WM functions, dark theme, icon, title
//  [x] window attributes: maximizable, minimizable, resizable, closable, decorated (apply())
//  [x] window operations: all of BackendWindow's, in physical pixels, flushed before they return
//  [ ] window operations on Wayland: no move, no position kept across hide (the compositor's)
//  [x] window events: close requests, focus, move, resize
//  [ ] window events: file drops (nothing asks for them)
//  [x] web view: persistent profile, page scripts in every frame, loads, mute, Ctrl+R, crash reload
//  [x] failed loads: the client's page says why; retried 2, 4 … 60 s and on a network, not a cert
//  [x] hung pages: a reload ends the engine process and loads anew; web processes end with us
//  [x] new windows: never an engine window; to the browser by the page policy (by the referrer)
//  [x] host bridge: a web extension per web process; each document its own socket and address
//  [x] web-process sandbox: WebKit's (bubblewrap, seccomp, D-Bus proxy); off with a line if absent
//  [x] render path: from the session's GL before the first view; a safer one on buffer failures
//  [x] local origin: velkaris://localhost, secure and CORS-enabled; anything else 404
//  [x] page permissions: answered at once from the policy; the requester is the view's page
//  [ ] page permissions per frame: WebKitGTK names no requesting frame
//  [x] tray: StatusNotifierItem while a watcher has a host, else XEmbed on X11; menu, tooltip
//  [ ] tray: more than one StatusNotifierItem; enter/move/leave (neither protocol reports them)
//  [ ] tray on Wayland without a StatusNotifierItem host (no XEmbed there)
//  [x] menus: items, check items (ticked before their event), disabled items
//  [ ] menus: accelerators bound to their keys (shown beside the label only)
//  [x] menus from pages: pop-ups with submenus at a position or the pointer
//  [ ] menus from pages: a menu bar in the game window (by design, docs/bridge.md)
//  [x] tray icons from pages: XEmbed icons with picture, tooltip, menu, clicks, geometry
//  [ ] tray icons from pages on Wayland (XEmbed only)
//  [x] hotkeys: root-window grabs on X11, the desktop portal's GlobalShortcuts on Wayland
//  [x] message dialogs: custom buttons, Esc dismisses; nested loop, or from tasks without blocking
//  [x] file dialogs: the desktop's chooser: open, several, folder, save; filters by extension
//  [x] notifications: the freedesktop service, asynchronous (3 s), actions where shown, closing
//  [x] images: PNG, JPEG, ICO, BMP through GdkPixbuf's own loader; size checked before pixels
//  [x] monitors and cursor: every monitor, the primary one, the pointer, in physical pixels
//  [x] developer tools: the WebKit inspector per web view, where the build has them
//  [x] programs: from PATH without a shell, not waited for; addresses through xdg-open
//  [x] tasks: a worker pool; posts run after what is queued; SIGTERM/SIGINT/SIGHUP end with 0
//  [x] folders: the XDG base folders; the profile folder made and write-checked first
//  [x] single instance: a session-bus name serving org.freedesktop.Application (Activate)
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
