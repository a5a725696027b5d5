// The headless backend: an in-process platform that keeps the state a real one would show
// (windows, web view, tray, hotkeys, dialogs, launched programs, exit code, standard error)
// and raises the same events through the same runtime dispatch path. Deterministic: nothing
// sleeps, nothing reaches the real desktop. Tests script dialog answers and inject failures
// into any backend operation.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/backend/backend.h"

namespace velkaris::shell::headless {

// What a window looks like from outside.
struct WindowState {
  std::string label;
  bool exists = true;  // false once closed
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool maximizable = true;
  bool resizable = true;
  bool fullscreen = false;
  bool foreground = false;  // the active window of the desktop
  std::string title;
  PhysicalPosition position;  // outer top-left
  PhysicalSize outer_size;
  Monitor monitor;
  // Web view.
  std::string url;
  std::vector<std::string> evaluated_scripts;
  bool muted = false;
  std::vector<std::string> init_scripts;
  std::optional<std::string> profile_dir;
  // As created; pages read them through the host bridge.
  bool closable = true;
  bool decorated = true;
  bool minimizable = true;
  Theme theme = Theme::kSystem;
  bool devtools_open = false;
  // What the window's pages may get from the engine, as the runtime gave it.
  std::shared_ptr<const PagePermissionPolicy> page_permissions;
};

struct MenuItemState {
  std::string id;
  std::string label;
  bool enabled = true;
  bool check = false;
  bool checked = false;
};

struct TrayState {
  std::string id;
  std::optional<std::string> tooltip;
  std::optional<Image> icon;
  std::vector<MenuItemState> menu;  // display order
  bool menu_on_left_click = true;
  bool menu_open = false;  // popped up by a right-button press
};

// A menu a page popped up, open until an item is chosen or it is dismissed.
struct PopupState {
  std::string window;
  PageMenu menu;
  std::optional<PhysicalPosition> position;  // nothing: at the pointer
};

// A tray icon a page made, by the handle the host gave it.
struct PageTrayState {
  std::uint64_t handle = 0;
  PageTraySpec spec;
  bool menu_open = false;
};

struct DialogRecord {
  MessageDialog dialog;
  bool from_event_loop = false;  // shown from the event-loop thread (false: from a task)
};

enum class DialogAnswer { kAccept, kDecline, kDismiss };

// The test's view of, and control over, the headless platform. One Platform can hand out one
// backend; the Platform keeps the state after the backend has gone into the application.
// How the engine would describe a calling document beyond its address.
struct FrameOptions {
  bool opaque_origin = false;  // a sandboxed frame without allow-same-origin, a data: document
};

class Platform {
 public:
  Platform();
  ~Platform();

  // The backend to give to Builder::build() or Builder::run().
  std::unique_ptr<Backend> backend();

  // --- Set-up before the loop starts ---
  void set_monitor(const Monitor& monitor);  // the monitor new windows open on
  void set_frame(PhysicalSize extra);        // frame added to inner size (default 16x39)
  void set_local_data_dir(std::optional<std::string> dir);  // nothing: cannot be resolved
  void set_tray_host(bool present);  // without one, no tray icon is ever shown
  // Another copy of the program runs already: a start that claims the instance hands over.
  void set_running_copy(bool running);
  // The home folder the base folders lie in ("/home/player" unless set).
  void set_home(std::string dir);

  // --- Fault injection ---
  // Every later call of `operation` fails with `message` ("window.show", "menu.create", ...;
  // operation names are listed in headless/backend.cc). fail_once() fails only the next call.
  void fail(std::string operation, std::string message = "injected failure");
  void fail_once(std::string operation, std::string message = "injected failure");
  void clear_failures();
  // The native web view's steps: core view unavailable, audio interface missing (null) or
  // failing, set_muted failing.
  void fail_native_core_view(bool fail);
  void native_audio_missing(bool missing);
  void fail_native_audio(bool fail);
  void fail_set_muted(bool fail);

  // --- Scripted dialog answers, used in order; with none left a dialog is dismissed ---
  void answer_dialogs(std::vector<DialogAnswer> answers);
  // Runs while a dialog is open on the event-loop thread, before it is answered: post
  // events here to check they wait for the answer.
  void on_dialog(std::function<void(const MessageDialog&)> callback);
  // Runs during every sleep() (the game-page pause); events posted here are queued.
  void on_sleep(std::function<void(std::chrono::milliseconds)> callback);

  // --- Events, delivered through the runtime as a real backend does ---
  // Call them on the thread that built the application: it plays the event-loop thread. Once
  // the loop runs (start(), or the loop's run() under Builder::run()) each event is handed over at
  // once; events raised before that wait and follow the setup hook in order, and events raised
  // after the loop has ended are dropped. A hotkey that is not registered, or a tray that does
  // not exist, receives nothing, as on a real desktop.
  void start();  // the loop becomes ready: windows are created, the setup hook runs
  void load_page(std::string_view label, std::string_view url);  // started, then finished
  void page_load(std::string_view label, std::string_view url, PageLoadStage stage);
  void request_close(std::string_view label);
  void start_another_copy();  // a later start of the program hands over to this one
  void window_event(std::string_view label, WindowEvent::Kind kind);
  void click_tray(MouseButton button, MouseButtonState state);
  void press_tray(MouseButton button);         // down then up
  void hover_tray(TrayIconEvent::Kind kind);   // kEnter, kMove or kLeave
  void choose_menu_item(std::string_view id);  // flips a check item's tick first
  void press_key(std::string_view shortcut);   // pressed then released
  void shortcut_event(std::string_view shortcut, ShortcutState state);
  void minimize(std::string_view label);  // as the player would
  void focus_other_program();             // the game window loses the foreground

  // Menus and tray icons that pages made. Choosing the item `item` (its resource id, in the
  // open pop-up or a submenu of it; for a check item the tick flips first) closes the menu and
  // returns whether an enabled item was found; dismissing reports nothing.
  bool choose_popup_item(std::uint64_t item);
  void dismiss_popup();
  // A press or release on the page's tray icon `handle` (opening its menu as the desktop
  // would), and a choice in that icon's menu.
  void click_page_tray(std::uint64_t handle, MouseButton button, MouseButtonState state);
  bool choose_page_tray_item(std::uint64_t handle, std::uint64_t item);

  // --- The host bridge, as a script in a frame of a window's page uses it ---
  // A document is named by its address, which the platform reports with each call as the
  // engine would; the documents of a window are replaced when the window loads a new page.
  // Calls `name` with `args` and returns the answer: the value, or the rejection message.
  Result<nlohmann::json> invoke(std::string_view window_label, std::string_view frame_url,
                                std::string_view name,
                                nlohmann::json args = nlohmann::json::object(),
                                FrameOptions options = {});
  // Posts a raw message text; returns the host's reply text, or nothing when none came.
  std::optional<std::string> post_message(std::string_view window_label, std::string_view frame_url,
                                          std::string message, FrameOptions options = {});
  // Another document takes the place of the one at `frame_url` in its frame, while a page
  // keeps the old one's bridge: later calls at that address come from the replaced document
  // (as through a kept function), until the window loads a new page.
  void replace_document(std::string_view window_label, std::string_view frame_url);
  // The events (host-to-page messages other than replies) the frame has received so far.
  std::vector<nlohmann::json> frame_events(std::string_view window_label,
                                           std::string_view frame_url) const;
  // The replies the frame has received so far, answers that came late included.
  std::vector<nlohmann::json> frame_replies(std::string_view window_label,
                                            std::string_view frame_url) const;
  // How many times the host has sent the frame something: each batch counts once.
  std::size_t frame_deliveries(std::string_view window_label, std::string_view frame_url) const;
  // A request under the local origin, as the engine makes it for a page there.
  LocalResponse fetch_local(std::string_view path);
  // A document at `requesting_url` in the window's page asks the engine for `permission`;
  // returns whether the engine grants it. The page around it is the window's current one, and
  // the local origin the backend's own, as a real engine's request has them.
  bool request_permission(std::string_view window_label, PagePermission permission,
                          std::string_view requesting_url);

  // --- Scripted answers and state of the operations pages use ---
  void set_cursor(PhysicalPosition position);
  // File dialogs: a list of chosen paths each, or nothing for a cancelled dialog; with no
  // answer left a dialog is cancelled.
  void answer_file_dialogs(std::vector<std::optional<std::vector<std::string>>> answers);
  std::vector<FileDialog> file_dialogs() const;
  struct ShownNotification {
    std::uint32_t id = 0;
    Notification notification;
    bool closed = false;
  };
  std::vector<ShownNotification> notifications() const;
  // A notification service that has not answered yet: each shown notification's answer waits
  // until release_notifications() gives it, as the loop would when the reply comes.
  void hold_notifications();
  void release_notifications();
  // The player acts on a shown notification (ids as notifications() lists them): chooses a
  // button, or clicks the notification itself (the action "default"); or it goes away. As on a
  // desktop, only notifications this platform showed and has not closed report anything.
  void invoke_notification_action(std::uint32_t id, std::string_view action);
  void close_notification(std::uint32_t id, NotificationEvent::CloseReason reason);

  // Image decoding: the headless platform knows no format. Data registered here decodes to
  // `image`, whose size is the one the data declares: it is checked before any pixels exist,
  // and pixels left empty are made (0x80 bytes) once it is accepted. Other data fails as
  // damaged data does.
  void add_encoded_image(std::string encoded, Image image);
  // How many decodings made pixels (a refused size makes none).
  std::size_t decoded_images() const;

  // Waits until every task started with spawn_task() has finished.
  void wait_for_tasks();

  // --- State ---
  const WindowState* window(std::string_view label) const;
  const std::optional<TrayState>& tray() const;
  std::optional<PopupState> popup() const;        // the pop-up menu open now
  std::vector<PopupState> popups() const;         // every pop-up shown, in order
  std::vector<PageTrayState> page_trays() const;  // in the order they were made
  std::vector<Shortcut> registered_shortcuts() const;
  struct Launch {
    std::string program;
    std::string argument;
  };
  std::vector<Launch> launched() const;
  std::vector<DialogRecord> dialogs() const;
  std::vector<std::chrono::milliseconds> sleeps() const;
  std::optional<int> exit_code() const;  // set once quit() was called
  std::string stderr_text() const;
  bool loop_running() const;  // false after quit() or when the last window closed
  // Every backend call in order ("window.set_position main 652,306"), for order checks.
  std::vector<std::string> calls() const;

  struct State;

 private:
  std::vector<nlohmann::json> frame_messages(std::string_view window_label,
                                             std::string_view frame_url, bool events) const;
  std::shared_ptr<State> state_;
};

}  // namespace velkaris::shell::headless
