// System-wide hotkeys through the desktop portal's global shortcuts, for displays where no
// program may grab keys for itself (Wayland).
//
// The portal is asked at start whether it offers the interface. A hotkey added once it is known
// not to is refused at once, so the application's own failure report covers it; one added while
// the answer is not in yet (the bus may have to start the portal first) waits for it, and is
// reported as failed then if the answer is no. Where the portal offers the interface, the
// hotkeys added in one turn of the event loop are bound together in one portal session (the
// portal binds a session's shortcuts once only: a later change starts a new session with the
// whole set). Everything is asynchronous; the portal
// tells its answers through Request objects' Response signals, and the keys through Activated
// and Deactivated.
#include <gdk/gdk.h>
#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/backend/gtk/hotkeys.h"
#include "shell/backend/gtk/keymap.h"

namespace velkaris::shell::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
// The bus may have to start the portal for the first question, which takes a moment.
constexpr int kCallTimeoutMs = 10000;

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

std::string remote_message(GError* error) {
  g_dbus_error_strip_remote_error(error);
  return error->message;
}

// The trigger the portal is asked to suggest: modifiers and the key's XKB name joined by "+".
std::string preferred_trigger(const Shortcut& shortcut) {
  std::string trigger;
  static constexpr std::pair<Modifier, const char*> kNames[] = {
      {Modifier::kControl, "CTRL"},
      {Modifier::kAlt, "ALT"},
      {Modifier::kShift, "SHIFT"},
      {Modifier::kSuper, "LOGO"},
  };
  for (const auto& [modifier, name] : kNames) {
    if (has(shortcut.modifiers, modifier)) trigger += std::string(name) + "+";
  }
  const auto keysym = keysym_for(shortcut.key);
  const char* key = keysym ? gdk_keyval_name(static_cast<guint>(*keysym)) : nullptr;
  return key != nullptr ? trigger + key : std::string();
}

class PortalHotkeys final : public Hotkeys {
 public:
  PortalHotkeys(EventSink& sink, HotkeyReport report)
      : sink_(sink), report_(std::move(report)), cancellable_(g_cancellable_new()) {
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus, this);
  }

  ~PortalHotkeys() override {
    // The answers still on their way find the cancellable cancelled and leave this alone.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (bind_source_ != 0) g_source_remove(bind_source_);
    if (bus_ == nullptr) return;
    for (guint id : signal_ids_) g_dbus_connection_signal_unsubscribe(bus_, id);
    close_session();
    g_object_unref(bus_);
  }

  PortalHotkeys(const PortalHotkeys&) = delete;
  PortalHotkeys& operator=(const PortalHotkeys&) = delete;

  Result<void> add(const Shortcut& shortcut) override {
    if (support_ == Support::kAbsent) return make_error(absent_reason_);
    if (std::find(shortcuts_.begin(), shortcuts_.end(), shortcut) != shortcuts_.end()) {
      return make_error("hotkey " + to_string(shortcut) + " is already registered");
    }
    if (preferred_trigger(shortcut).empty()) {
      return make_error("hotkey " + to_string(shortcut) + " has no key name for the portal");
    }
    shortcuts_.push_back(shortcut);
    if (support_ == Support::kOffered) schedule_bind();
    return success();
  }

  Result<void> remove(const Shortcut& shortcut) override {
    const auto found = std::find(shortcuts_.begin(), shortcuts_.end(), shortcut);
    if (found == shortcuts_.end()) {
      return make_error("hotkey " + to_string(shortcut) + " is not registered");
    }
    shortcuts_.erase(found);
    std::erase(held_, shortcut);
    if (support_ == Support::kOffered) schedule_bind();
    return success();
  }

  // The compositor keeps the key while the portal holds it: presses of Esc meanwhile are
  // dropped here, so that they do not act behind the dialog.
  void suspend_escape() override { ++escape_suspended_; }
  void resume_escape() override {
    if (escape_suspended_ > 0) --escape_suspended_;
  }

 private:
  enum class Support { kAsking, kOffered, kAbsent };
  enum class Step { kNone, kCreateSession, kBind };

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (bus == nullptr) {
      if (!cancelled(error)) static_cast<PortalHotkeys*>(data)->absent(remote_message(error));
      g_error_free(error);
      return;
    }
    static_cast<PortalHotkeys*>(data)->ask_portal(bus);
  }

  void ask_portal(GDBusConnection* bus) {
    bus_ = bus;
    // GDBus ends the process when the session bus goes away; the game is worth more.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    for (const char* name : {"Activated", "Deactivated"}) {
      signal_ids_.push_back(g_dbus_connection_signal_subscribe(
          bus_, kPortalName, kShortcutsInterface, name, kPortalPath, nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE, on_key_signal, this, nullptr));
    }
    // Every request's answer, picked out by its path: subscribed before any request is made,
    // so that an answer quicker than the call's own reply is not missed.
    signal_ids_.push_back(g_dbus_connection_signal_subscribe(
        bus_, kPortalName, kRequestInterface, "Response", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_response, this, nullptr));
    g_dbus_connection_call(bus_, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kShortcutsInterface, "version"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                           cancellable_, on_version, this);
  }

  static void on_version(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      // No portal, a portal without the interface (an unknown interface's property is an
      // error), or no answer in time.
      if (!cancelled(error)) static_cast<PortalHotkeys*>(data)->absent(remote_message(error));
      g_error_free(error);
      return;
    }
    g_variant_unref(reply);
    auto* self = static_cast<PortalHotkeys*>(data);
    self->support_ = Support::kOffered;
    if (!self->shortcuts_.empty()) self->schedule_bind();
  }

  // The hotkeys added while the answer was not in are given up, each with its report.
  void absent(const std::string& reason) {
    support_ = Support::kAbsent;
    absent_reason_ =
        "system-wide hotkeys need the desktop portal's global shortcuts, which this desktop "
        "does not offer (" +
        reason + ")";
    for (const Shortcut& shortcut : shortcuts_) report_(shortcut, absent_reason_);
    shortcuts_.clear();
  }

  void schedule_bind() {
    if (bind_source_ == 0) bind_source_ = g_idle_add(on_bind_time, this);
  }

  static gboolean on_bind_time(gpointer data) {
    auto* self = static_cast<PortalHotkeys*>(data);
    self->bind_source_ = 0;
    self->bind();
    return G_SOURCE_REMOVE;
  }

  // A new session with the whole set: the one before goes, with its bindings.
  void bind() {
    close_session();
    std::erase_if(held_, [this](const Shortcut& shortcut) {
      return std::find(shortcuts_.begin(), shortcuts_.end(), shortcut) == shortcuts_.end();
    });
    if (shortcuts_.empty()) return;
    requested_ = shortcuts_;
    const std::string request_token = next_token();
    const std::string session_token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token",
                          g_variant_new_string(request_token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(session_token.c_str()));
    expect(Step::kCreateSession, request_token);
    g_dbus_connection_call(bus_, kPortalName, kPortalPath, kShortcutsInterface, "CreateSession",
                           g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_, on_request_made,
                           this);
  }

  void bind_shortcuts() {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    for (const Shortcut& shortcut : requested_) {
      const std::string id = to_string(shortcut);
      GVariantBuilder details;
      g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&details, "{sv}", "description", g_variant_new_string(id.c_str()));
      g_variant_builder_add(&details, "{sv}", "preferred_trigger",
                            g_variant_new_string(preferred_trigger(shortcut).c_str()));
      g_variant_builder_add(&list, "(sa{sv})", id.c_str(), &details);
    }
    const std::string request_token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token",
                          g_variant_new_string(request_token.c_str()));
    expect(Step::kBind, request_token);
    g_dbus_connection_call(
        bus_, kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts",
        g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &list, "", &options),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
        on_request_made, this);
  }

  // The request's object path is known before the call: the portal builds it from our name on
  // the bus and the token, so its answer can be listened for before it is asked.
  void expect(Step step, const std::string& token) {
    std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;  // without the ':'
    std::replace(sender.begin(), sender.end(), '.', '_');
    step_ = step;
    request_path_ = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  }

  static void on_request_made(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply != nullptr) {
      g_variant_unref(reply);  // the path, which expect() knew already
      return;
    }
    auto* self = cancelled(error) ? nullptr : static_cast<PortalHotkeys*>(data);
    if (self != nullptr && self->step_ != Step::kNone) {
      self->step_ = Step::kNone;
      self->report_failure(remote_message(error));
    }
    g_error_free(error);
  }

  static void on_response(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                          const gchar*, GVariant* parameters, gpointer data) {
    auto* self = static_cast<PortalHotkeys*>(data);
    if (self->step_ == Step::kNone || self->request_path_ != path) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 response = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    const Step step = self->step_;
    self->step_ = Step::kNone;
    if (response != 0) {
      self->report_failure(response == 1 ? "the player declined them at the desktop's prompt"
                                         : "the desktop portal refused them");
    } else if (step == Step::kCreateSession) {
      self->session_created(results);
    } else {
      self->shortcuts_bound(results);
    }
    g_variant_unref(results);
  }

  void session_created(GVariant* results) {
    // A path sent as a string, as the portal has always done, or as a path.
    const char* session = nullptr;
    if (!g_variant_lookup(results, "session_handle", "&s", &session) &&
        !g_variant_lookup(results, "session_handle", "&o", &session)) {
      report_failure("the desktop portal made no session");
      return;
    }
    session_ = session;
    bind_shortcuts();
  }

  void shortcuts_bound(GVariant* results) {
    std::vector<std::string> bound;
    GVariantIter* list = nullptr;
    if (g_variant_lookup(results, "shortcuts", "a(sa{sv})", &list)) {
      const char* id = nullptr;
      GVariant* details = nullptr;
      while (g_variant_iter_next(list, "(&s@a{sv})", &id, &details)) {
        bound.emplace_back(id);
        g_variant_unref(details);
      }
      g_variant_iter_free(list);
    }
    for (const Shortcut& shortcut : requested_) {
      if (std::find(bound.begin(), bound.end(), to_string(shortcut)) == bound.end()) {
        report_(shortcut, "the desktop did not bind it");
      }
    }
  }

  void report_failure(const std::string& reason) {
    for (const Shortcut& shortcut : requested_) report_(shortcut, reason);
  }

  static void on_key_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* signal, GVariant* parameters, gpointer data) {
    auto* self = static_cast<PortalHotkeys*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const char* session = nullptr;
    const char* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    if (self->session_.empty() || self->session_ != session) return;
    const auto shortcut = std::find_if(self->shortcuts_.begin(), self->shortcuts_.end(),
                                       [id](const Shortcut& s) { return to_string(s) == id; });
    if (shortcut == self->shortcuts_.end()) return;
    const bool held =
        std::find(self->held_.begin(), self->held_.end(), *shortcut) != self->held_.end();
    if (std::string_view(signal) == "Activated") {
      if (held) return;  // the keyboard's auto-repeat
      if (shortcut->key == Key::kEscape && self->escape_suspended_ > 0) return;
      self->held_.push_back(*shortcut);
      self->sink_.shortcut_event(*shortcut, ShortcutState::kPressed);
    } else if (held) {
      const Shortcut released = *shortcut;
      std::erase(self->held_, released);
      self->sink_.shortcut_event(released, ShortcutState::kReleased);
    }
  }

  void close_session() {
    step_ = Step::kNone;
    if (session_.empty()) return;
    g_dbus_connection_call(bus_, kPortalName, session_.c_str(), kSessionInterface, "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr,
                           nullptr);
    session_.clear();
  }

  std::string next_token() { return "velkaris" + std::to_string(++token_count_); }

  EventSink& sink_;
  HotkeyReport report_;
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::vector<guint> signal_ids_;
  Support support_ = Support::kAsking;
  std::string absent_reason_;
  std::vector<Shortcut> shortcuts_;  // registered, in order
  std::vector<Shortcut> requested_;  // those of the binding under way or made
  std::vector<Shortcut> held_;       // pressed and not yet released
  guint bind_source_ = 0;
  Step step_ = Step::kNone;  // which answer the request at request_path_ brings
  std::string request_path_;
  std::string session_;  // the session whose shortcuts are bound, once made
  unsigned token_count_ = 0;
  int escape_suspended_ = 0;
};

}  // namespace

std::unique_ptr<Hotkeys> create_portal_hotkeys(EventSink& sink, HotkeyReport report) {
  return std::make_unique<PortalHotkeys>(sink, std::move(report));
}

}  // namespace velkaris::shell::gtk
