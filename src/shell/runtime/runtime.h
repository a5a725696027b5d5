// The running application behind the handles of app.h and tray.h. Internal to the shell: the
// client never includes this file.
//
// The runtime owns the backend, the build-time context, the hooks, the live windows, the tray
// icons with their handlers and the hotkey service, and it is the backend's EventSink. Every
// event goes through one queue, whatever the backend, so hooks never run re-entrantly.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/bridge/host.h"
#include "shell/bridge/host_services.h"
#include "shell/common/command.h"
#include "shell/common/context.h"
#include "shell/runtime/hooks.h"
#include "shell/support/local_files.h"

namespace velkaris::shell {

class Runtime final : public EventSink,
                      public bridge::HostServices,
                      public std::enable_shared_from_this<Runtime> {
 public:
  Runtime(Context context, std::vector<Service> services, Hooks hooks,
          std::unique_ptr<Backend> backend);
  ~Runtime() override;

  Backend& backend() override { return *backend_; }
  const Context& context() const override { return context_; }
  bool has_service(Service service) const override;

  bool has_window(std::string_view label) const;

  // The backend's object for the window `label`; an error once it has been destroyed.
  Result<BackendWindow*> backend_window(std::string_view label) override;
  // Runs a BackendWindow operation on the window `label`.
  template <class Op, class... Args>
  auto on_window(std::string_view label, Op op, Args&&... args)
      -> std::invoke_result_t<Op, BackendWindow&, Args...> {
    BackendWindow* window = VELKARIS_TRY(backend_window(label));
    return std::invoke(op, *window, std::forward<Args>(args)...);
  }
  // Closes the window `label`: hidden at once, destroyed once the events already queued for it
  // (page loads that arrived while a close question was open, say) have been handled against a
  // live window, then reported as kDestroyed. Closing a closing window again does nothing more.
  Result<void> close_window(std::string_view label) override;

  // The window's attributes (common/window_flags.h): the runtime keeps what was last applied,
  // from the window's configuration on, and answers reads from it.
  Result<bool> window_flag(std::string_view label, WindowFlag flag) override;
  Result<void> set_window_flag(std::string_view label, WindowFlag flag, bool value) override;

  Result<void> add_global_shortcuts(const std::vector<std::string>& shortcuts,
                                    ShortcutListener listener);
  Result<bool> message_dialog(const MessageDialog& dialog) override;
  void exit(int exit_code);
  // Another copy of the program runs and has taken over: the loop ends with 0 at its start,
  // before any window is made.
  void end_at_start() { end_at_start_ = true; }

  const CommandHandler& command_handler() const override { return hooks_.command; }
  std::weak_ptr<const void> lifetime() const override { return weak_from_this(); }

  // Hotkeys registered with the backend, by the hotkey service or by pages. Their presses all
  // go to the one handler of the hotkey service, and those of a page's to that page as well.
  Result<void> register_shortcut(const Shortcut& shortcut) override;
  Result<void> unregister_shortcut(const Shortcut& shortcut) override;
  bool shortcut_registered(const Shortcut& shortcut) const override;

  // Keeps a created tray icon's handlers so that its events reach them.
  void add_tray(std::string id, MenuListener menu_listener, TrayIconListener icon_listener);
  bool has_tray(std::string_view id) const;

  // EventSink.
  void loop_ready() override;
  void second_instance() override;
  void page_load(std::string_view webview_label, const PageLoadEvent& event) override;
  void window_event(std::string_view window_label, WindowEvent::Kind kind) override;
  void tray_icon_event(const TrayIconEvent& event) override;
  void menu_event(const MenuEvent& event) override;
  void page_menu_event(const PageMenuChoice& choice) override;
  void page_tray_event(std::uint64_t tray, const TrayIconEvent& event) override;
  void shortcut_event(const Shortcut& shortcut, ShortcutState state) override;
  void bridge_call(bridge::BridgeCall call) override;
  void notification_event(const NotificationEvent& event) override;
  LocalResponse local_request(std::string_view path) override;

 private:
  struct Tray {
    std::string id;
    MenuListener menu_listener;
    TrayIconListener icon_listener;
  };

  // Queues `event` and, unless an event is being handled already further up the stack, handles
  // the queue in order until it is empty. Once an exit was asked for, nothing more is handled:
  // the loop is ending.
  void post(std::function<void()> event);

  void setup_app();
  [[noreturn]] void end_for_unusable_profile(const std::string& folder, std::string_view reason);
  void handle_window_event(const std::string& label, WindowEvent::Kind kind);
  void destroy_window(const std::string& label);

  Context context_;
  std::vector<Service> services_;
  Hooks hooks_;
  std::unique_ptr<Backend> backend_;

  std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;
  bool dispatching_ = false;
  std::atomic<bool> exit_requested_ = false;

  mutable std::mutex state_mutex_;
  struct LiveWindow {
    std::unique_ptr<BackendWindow> backend;
    WindowFlags flags;  // what the window allows, as last applied
  };
  // By label. A window whose backend object is null has been destroyed and waits for its
  // kDestroyed to be handled, so that the hooks still see its label. Declared after backend_:
  // windows go first.
  std::map<std::string, LiveWindow, std::less<>> windows_;
  std::vector<Tray> trays_;
  std::optional<ShortcutListener> shortcut_listener_;  // set: the hotkey service exists
  std::vector<Shortcut> registered_shortcuts_;

  bool end_at_start_ = false;
  bridge::Host bridge_host_{*this};
  LocalFiles local_files_;
};

}  // namespace velkaris::shell
