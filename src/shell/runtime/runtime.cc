#include "shell/runtime/runtime.h"

#include <algorithm>
#include <utility>

#include "shell/bridge/scripts.h"
#include "shell/common/fatal.h"
#include "shell/policy/page_permissions.h"
#include "shell/support/file_system.h"
#include "shell/support/profile_folder.h"

namespace velkaris::shell {

Runtime::Runtime(Context context, std::vector<Service> services, Hooks hooks,
                 std::unique_ptr<Backend> backend)
    : context_(std::move(context)),
      services_(std::move(services)),
      hooks_(std::move(hooks)),
      backend_(std::move(backend)),
      local_files_(context_.assets) {}

Runtime::~Runtime() = default;

bool Runtime::has_service(Service service) const {
  return std::find(services_.begin(), services_.end(), service) != services_.end();
}

bool Runtime::has_window(std::string_view label) const {
  std::lock_guard lock(state_mutex_);
  return windows_.contains(label);
}

Result<BackendWindow*> Runtime::backend_window(std::string_view label) {
  std::lock_guard lock(state_mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end() || !found->second.backend) {
    return make_error("no window labelled \"" + std::string(label) + "\"");
  }
  return found->second.backend.get();
}

Result<bool> Runtime::window_flag(std::string_view label, WindowFlag flag) {
  BackendWindow* window = VELKARIS_TRY(backend_window(label));
  VELKARIS_TRY(window->read_flag(flag));
  std::lock_guard lock(state_mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) {
    return make_error("no window labelled \"" + std::string(label) + "\"");
  }
  return found->second.flags.get(flag);
}

Result<void> Runtime::set_window_flag(std::string_view label, WindowFlag flag, bool value) {
  BackendWindow* window = VELKARIS_TRY(backend_window(label));
  // Kept only once applied: a window that refused the change still allows what it did.
  VELKARIS_TRY(window->apply(flag, value));
  std::lock_guard lock(state_mutex_);
  auto found = windows_.find(label);
  if (found != windows_.end()) found->second.flags.set(flag, value);
  return success();
}

Result<void> Runtime::close_window(std::string_view label) {
  BackendWindow* window = VELKARIS_TRY(backend_window(label));
  (void)window->hide();
  backend_->loop().post(
      [self = shared_from_this(), label = std::string(label)] { self->destroy_window(label); });
  return success();
}

void Runtime::destroy_window(const std::string& label) {
  std::unique_ptr<BackendWindow> gone;
  {
    std::lock_guard lock(state_mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end() || !found->second.backend) return;  // closed twice
    gone = std::move(found->second.backend);
  }
  gone.reset();
  // What the window's pages made (their tray icons above all) goes with them.
  bridge_host_.window_gone(label);
  window_event(label, WindowEvent::Kind::kDestroyed);
}

Result<void> Runtime::add_global_shortcuts(const std::vector<std::string>& shortcuts,
                                           ShortcutListener listener) {
  {
    std::lock_guard lock(state_mutex_);
    if (shortcut_listener_) {
      return make_error("the global shortcut service has already been added");
    }
    // The service exists from here on, whatever happens to the registrations below: hotkeys
    // that pages register later go to this handler too.
    shortcut_listener_ = std::move(listener);
  }
  // One hotkey another program holds must not cost the player the others.
  std::string failures;
  for (const std::string& text : shortcuts) {
    Result<void> registered = [&]() -> Result<void> {
      const Shortcut shortcut = VELKARIS_TRY(parse_shortcut(text));
      if (Result<void> added = register_shortcut(shortcut); !added) {
        return make_error("failed to register hotkey \"" + text + "\": " + added.error().message);
      }
      return success();
    }();
    if (registered) continue;
    if (!failures.empty()) failures += '\n';
    failures += registered.error().message;
  }
  if (!failures.empty()) return make_error(std::move(failures));
  return success();
}

Result<void> Runtime::register_shortcut(const Shortcut& shortcut) {
  if (shortcut_registered(shortcut)) {
    return make_error("hotkey " + to_string(shortcut) + " is already registered");
  }
  if (Result<void> registered = backend_->hotkeys().add(shortcut); !registered) {
    return registered;
  }
  std::lock_guard lock(state_mutex_);
  registered_shortcuts_.push_back(shortcut);
  return success();
}

Result<void> Runtime::unregister_shortcut(const Shortcut& shortcut) {
  if (!shortcut_registered(shortcut)) {
    return make_error("hotkey " + to_string(shortcut) + " is not registered");
  }
  if (Result<void> unregistered = backend_->hotkeys().remove(shortcut); !unregistered) {
    return unregistered;
  }
  std::lock_guard lock(state_mutex_);
  std::erase(registered_shortcuts_, shortcut);
  return success();
}

bool Runtime::shortcut_registered(const Shortcut& shortcut) const {
  std::lock_guard lock(state_mutex_);
  return std::find(registered_shortcuts_.begin(), registered_shortcuts_.end(), shortcut) !=
         registered_shortcuts_.end();
}

Result<bool> Runtime::message_dialog(const MessageDialog& dialog) {
  if (!has_service(Service::kDialog)) {
    return make_error("the dialog service is not registered");
  }
  const DialogOutcome outcome = VELKARIS_TRY(backend_->show_message_dialog(dialog));
  if (outcome.kind != DialogOutcome::Kind::kButton) return false;
  // Without custom labels the only button is the system's own OK button.
  const std::string& accepting = dialog.ok_label ? *dialog.ok_label : std::string("OK");
  return outcome.button_label == accepting;
}

void Runtime::exit(int exit_code) {
  exit_requested_ = true;
  backend_->loop().quit(exit_code);
}

void Runtime::add_tray(std::string id, MenuListener menu_listener, TrayIconListener icon_listener) {
  std::lock_guard lock(state_mutex_);
  trays_.push_back(Tray{std::move(id), std::move(menu_listener), std::move(icon_listener)});
}

bool Runtime::has_tray(std::string_view id) const {
  std::lock_guard lock(state_mutex_);
  return std::any_of(trays_.begin(), trays_.end(), [&](const Tray& tray) { return tray.id == id; });
}

void Runtime::post(std::function<void()> event) {
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(event));
    if (dispatching_) return;
    dispatching_ = true;
  }
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(queue_mutex_);
      if (queue_.empty() || exit_requested_) {
        queue_.clear();
        dispatching_ = false;
        return;
      }
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    next();
  }
}

void Runtime::loop_ready() {
  if (end_at_start_) {
    exit(0);
    return;
  }
  post([self = shared_from_this()] { self->setup_app(); });
}

void Runtime::second_instance() {
  post([self = shared_from_this()] {
    if (self->hooks_.second_instance) self->hooks_.second_instance(*self);
  });
}

void Runtime::setup_app() {
  std::optional<std::string> profile_dir;
  if (std::optional<std::string> base = backend_->local_data_dir()) {
    profile_dir = join_path(*base, context_.config.identifier);
    if (Result<void> ready = backend_->prepare_profile_folder(*profile_dir); !ready) {
      end_for_unusable_profile(*profile_dir, ready.error().message);
    }
  }
  for (const WindowConfig& config : context_.config.windows) {
    WindowSetup setup;
    setup.config = &config;
    setup.app_config = &context_.config;
    setup.profile_dir = profile_dir;
    setup.icon = context_.default_window_icon;
    setup.init_scripts = bridge::page_scripts(backend_->bridge_transport_script(), services_);
    setup.page_permissions = context_.page_permissions != nullptr
                                 ? context_.page_permissions
                                 : std::make_shared<const PagePermissionPolicy>();
    if (has_window(config.label)) {
      fatal_platform("Failed to setup app: a window labelled \"" + config.label +
                     "\" exists already");
    }
    Result<std::unique_ptr<BackendWindow>> created = backend_->create_window(setup);
    if (!created) fatal_platform("Failed to setup app: " + created.error().message);
    std::lock_guard lock(state_mutex_);
    windows_.emplace(config.label, LiveWindow{std::move(*created), WindowFlags(config)});
  }
  if (hooks_.setup) {
    if (Result<void> result = hooks_.setup(*this); !result) {
      fatal_platform("Failed to setup app: error encountered during setup hook: " +
                     result.error().message);
    }
  }
}

void Runtime::end_for_unusable_profile(const std::string& folder, std::string_view reason) {
  MessageDialog dialog;
  dialog.title = context_.config.product_name;
  dialog.text = unusable_profile_message(context_.config.texts, folder, reason);
  dialog.icon = DialogIcon::kError;
  dialog.ok_label = context_.config.texts.quit_button;
  // Without a dialog the line on standard error still says it.
  (void)backend_->show_message_dialog(dialog);
  fatal_platform("Failed to setup app: the profile folder " + folder +
                 " cannot be used: " + std::string(reason));
}

void Runtime::page_load(std::string_view webview_label, const PageLoadEvent& event) {
  post([self = shared_from_this(), label = std::string(webview_label), event] {
    if (!self->hooks_.page_load || !self->has_window(label)) return;
    self->hooks_.page_load(*self, label, event);
  });
}

void Runtime::window_event(std::string_view window_label, WindowEvent::Kind kind) {
  post([self = shared_from_this(), label = std::string(window_label), kind] {
    self->handle_window_event(label, kind);
  });
}

void Runtime::handle_window_event(const std::string& label, WindowEvent::Kind kind) {
  if (!has_window(label)) return;
  bool last_window_gone = false;
  if (kind == WindowEvent::Kind::kDestroyed) {
    std::lock_guard lock(state_mutex_);
    windows_.erase(label);
    last_window_gone = windows_.empty();
  }
  CloseRequest close_request;
  WindowEvent event;
  event.kind = kind;
  if (kind == WindowEvent::Kind::kCloseRequested) event.close_request = &close_request;
  for (const auto& hook : hooks_.window_event) hook(*this, label, event);

  if (kind == WindowEvent::Kind::kCloseRequested && !close_request.cancelled()) {
    // A window that cannot be closed stays open; there is nobody to report it to.
    (void)close_window(label);
  }
  if (last_window_gone) exit(0);
}

void Runtime::tray_icon_event(const TrayIconEvent& event) {
  post([self = shared_from_this(), event] {
    TrayIconListener listener;
    {
      std::lock_guard lock(self->state_mutex_);
      for (const Tray& tray : self->trays_) {
        if (tray.id == event.id) listener = tray.icon_listener;
      }
    }
    if (listener) listener(*self, event.id, event);
  });
}

void Runtime::menu_event(const MenuEvent& event) {
  post([self = shared_from_this(), event] {
    std::vector<MenuListener> listeners;
    {
      std::lock_guard lock(self->state_mutex_);
      for (const Tray& tray : self->trays_) {
        if (tray.menu_listener) listeners.push_back(tray.menu_listener);
      }
    }
    for (const MenuListener& listener : listeners) listener(*self, event);
  });
}

// Choices in menus that pages showed, and clicks on their tray icons, go to those pages only:
// an item a page named "quit" must never reach the application's own menu handler.
void Runtime::page_menu_event(const PageMenuChoice& choice) {
  post([self = shared_from_this(), choice] { self->bridge_host_.page_menu_event(choice); });
}

void Runtime::page_tray_event(std::uint64_t tray, const TrayIconEvent& event) {
  post([self = shared_from_this(), tray, event] {
    self->bridge_host_.page_tray_event(tray, event);
  });
}

void Runtime::shortcut_event(const Shortcut& shortcut, ShortcutState state) {
  post([self = shared_from_this(), shortcut, state] {
    // The page that registered it first: the application's handler may hold the loop.
    self->bridge_host_.shortcut_event(shortcut, state);
    std::optional<ShortcutListener> listener;
    {
      std::lock_guard lock(self->state_mutex_);
      listener = self->shortcut_listener_;
    }
    if (listener && *listener) (*listener)(*self, shortcut, state);
  });
}

void Runtime::bridge_call(bridge::BridgeCall call) {
  post([self = shared_from_this(), call = std::move(call)] {
    // A frame of a window that has gone has nobody left to answer.
    if (!self->has_window(call.window_label)) return;
    self->bridge_host_.handle(call);
  });
}

void Runtime::notification_event(const NotificationEvent& event) {
  post([self = shared_from_this(), event] { self->bridge_host_.notification_event(event); });
}

LocalResponse Runtime::local_request(std::string_view path) { return local_files_.serve(path); }

}  // namespace velkaris::shell
