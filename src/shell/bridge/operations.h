// The host operations that pages can name, whether or not the permission set opens them.
// Every operation runs on the event-loop thread after the access check has allowed it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/backend/backend.h"
#include "shell/common/bridge_call.h"
#include "shell/common/events.h"
#include "shell/common/json_args.h"
#include "shell/common/result.h"
#include "shell/common/shortcut.h"

namespace velkaris::shell {
class Backend;
class BackendWindow;
}  // namespace velkaris::shell

namespace velkaris::shell::bridge {

class HostServices;
struct HostState;

// An operation's answer to the calling document. Sending to a document that has gone does
// nothing.
using Answer = std::function<void(const Result<Json>&)>;

struct OperationCall {
  HostServices& services;
  HostState& state;
  const BridgeCall& call;
  Args args;
  Answer answer;  // what the host sends the operation's result through
  // The raw bytes of a call that carried a byte payload instead of arguments (args has none).
  const std::string* bytes = nullptr;

  Backend& backend() const;
  // The window the calling page is in; operations on "the window" act on it.
  const std::string& window_label() const { return call.window_label; }
  Result<BackendWindow*> window() const;

  // For an operation that waits on the system (a service over IPC): what it returns is not
  // sent, and it calls the returned answer once, on the event-loop thread, when it knows.
  Answer answer_later() {
    answered_later = true;
    return answer;
  }
  bool answered_later = false;
};

using Operation = std::function<Result<Json>(OperationCall&)>;
using OperationTable = std::map<std::string, Operation, std::less<>>;

const OperationTable& operation_table();
// Whether `name` is an operation of the page protocol: one of the table's, or one this shell
// never offers (ops/never_offered.cc). A call of any other name is unknown, not refused.
bool is_named_operation(std::string_view name);

// Each family's file in ops/ adds its own.
void add_app_operations(OperationTable& table);
void add_window_operations(OperationTable& table);
void add_webview_operations(OperationTable& table);
void add_dialog_operations(OperationTable& table);
void add_event_operations(OperationTable& table);
void add_shortcut_operations(OperationTable& table);
void add_path_operations(OperationTable& table);
void add_shell_operations(OperationTable& table);
void add_positioner_operations(OperationTable& table);
void add_notification_operations(OperationTable& table);
void add_image_operations(OperationTable& table);
void add_menu_operations(OperationTable& table);
void add_resource_operations(OperationTable& table);
void add_tray_operations(OperationTable& table);

// `operation`, its errors starting with `name` wherever they do not name it already, so that a
// page reading a rejection knows which call it belongs to.
Operation naming_errors(std::string name, Operation operation);

// The copy of the page's menu `menu_rid` (a menu or submenu of `window_label`) that a backend
// shows, choices reporting `source`. Items released since are left out; an error for a menu
// beyond kMaxShownMenuEntries entries or kMaxShownMenuDepth levels.
Result<PageMenu> page_menu_copy(const HostState& state, std::string_view window_label,
                                std::uint64_t menu_rid, std::uint64_t source);

// Forgets the resource `rid`, taking a page's tray icon off the screen first.
void release_resource(HostServices& services, HostState& state, std::uint64_t rid);

// Sends `event` to the listeners in the pages of the window `window_label`.
void emit_to_window(HostState& state, std::string_view window_label, const std::string& event,
                    const Json& payload);

// A choice in a page's shown menu, or mouse activity over a page's tray icon, raised as
// kMenuEvent / kTrayEvent in the pages of the window they belong to. Nothing for handles
// released since.
void raise_menu_choice(HostState& state, const PageMenuChoice& choice);
void raise_tray_event(HostState& state, std::uint64_t tray, const TrayIconEvent& event);

// Events the host raises itself; pages cannot emit names under this prefix.
inline constexpr std::string_view kHostEventPrefix = "velkaris://";
inline constexpr const char* kMenuEvent = "velkaris://menu";
inline constexpr const char* kTrayEvent = "velkaris://tray";
inline constexpr const char* kShortcutEvent = "velkaris://shortcut";

// A press or release of a hotkey a page registered, raised as kShortcutEvent ({shortcut,
// state: "Pressed" | "Released"}) in the document that registered it, while it is shown.
void deliver_page_hotkey(HostState& state, const Shortcut& shortcut, ShortcutState pressed);

// Reports what became of a page's notification to the listeners of the document that showed
// it (ops/notification.cc).
void deliver_notification_event(HostState& state, const NotificationEvent& event);

// Common results.
Json position_json(std::int32_t x, std::int32_t y);
Json size_json(std::uint32_t width, std::uint32_t height);

}  // namespace velkaris::shell::bridge
