#include "shell/bridge/host.h"

#include <exception>
#include <string>
#include <vector>

#include "shell/bridge/host_services.h"
#include "shell/bridge/operations.h"
#include "shell/common/command.h"
#include "shell/common/message.h"
#include "shell/policy/permissions.h"

namespace velkaris::shell::bridge {
namespace {

void answer(const BridgeCall& call, std::optional<std::uint64_t> id, const Result<Json>& result) {
  if (call.frame) call.frame->send(encode_reply(id, result));
}

std::string refusal(const BridgeCall& call, std::string_view operation) {
  std::string text = std::string(operation) + " not allowed on window \"" + call.window_label +
                     "\", webview \"" + call.webview_label + "\", URL " + call.frame_url;
  if (call.opaque_origin) text += " (a document with an opaque origin)";
  return text;
}

}  // namespace

void Host::handle(const BridgeCall& call) {
  // Nothing runs for a document that has been replaced: no answer could reach it, and what its
  // frame shows now never acts in its name.
  if (call.frame && !call.frame->current()) return;
  if (!is_batch(call.message)) {
    handle_one(call, call.message);
    return;
  }
  if (call.message.size() > kMaxMessageBytes) {
    answer(
        call, std::nullopt,
        make_error("batch of " + std::to_string(call.message.size()) +
                   " bytes exceeds the limit of " + std::to_string(kMaxMessageBytes) + " bytes"));
    return;
  }
  const std::vector<std::string_view> calls = split_batch(call.message, kMaxBatchCalls + 1);
  if (calls.size() > kMaxBatchCalls) {
    answer(call, std::nullopt,
           make_error("batch of more than " + std::to_string(kMaxBatchCalls) +
                      " calls: none of them was made"));
    return;
  }
  // The answers of the batch go back together, each as it would have gone alone.
  HeldMessages held(call.frame);
  for (std::string_view text : calls) {
    if (call.frame && !call.frame->current()) return;
    handle_one(call, text);
  }
}

void Host::handle_one(const BridgeCall& call, std::string_view text) {
  Decoded decoded = decode_message(text);
  if (!decoded.message) {
    answer(call, decoded.id, make_error(decoded.error));
    return;
  }
  Message& message = *decoded.message;
  const std::uint64_t id = message.id;

  if (!is_service_operation(message.cmd)) {
    // The frame may go away before a handler that kept the responder answers.
    std::weak_ptr<FrameChannel> frame = call.frame;
    Responder responder([frame, id](const Result<Json>& result) {
      if (auto target = frame.lock()) target->send(encode_reply(id, result));
    });
    CommandCall command(message.cmd, std::move(message.payload), responder);
    const CommandHandler& handler = services_.command_handler();
    const bool handled = handler && handler(command);
    if (!handled) responder.reject("Command " + message.cmd + " not found");
    return;
  }

  const PermissionSet* permissions = services_.context().permissions.get();
  const CallSite site{message.cmd, call.window_label, call.webview_label, call.frame_url};
  const bool allowed = !call.opaque_origin && permissions &&
                       permissions->check(site, services_.backend().local_origin()).allowed;
  // The check comes first: what the set does not open never reaches an operation, so names
  // that no page may call need no code of their own.
  if (!allowed) {
    answer(call, id,
           make_error(is_named_operation(message.cmd) ? refusal(call, message.cmd)
                                                      : message.cmd + " not found"));
    return;
  }
  const OperationTable& table = operation_table();
  auto operation = table.find(message.cmd);
  if (operation == table.end()) {
    answer(call, id, make_error(message.cmd + " not found"));
    return;
  }

  const Json* object = std::get_if<Json>(&message.payload);
  std::weak_ptr<FrameChannel> frame = call.frame;
  Answer send = [frame, id](const Result<Json>& result) {
    if (auto target = frame.lock()) target->send(encode_reply(id, result));
  };
  OperationCall operation_call{services_, state_, call, Args(message.cmd, object), send};
  operation_call.bytes = std::get_if<std::string>(&message.payload);
  Result<Json> result = make_error("no result");
  try {
    result = operation->second(operation_call);
  } catch (const std::exception& e) {
    // A value the argument readers let through but an operation could not take.
    result = make_error(message.cmd + " failed: " + e.what());
    // Sent even by an operation that meant to answer later: the page keeps the first answer
    // for an id and drops any other.
    answer(call, id, result);
    return;
  }
  if (!operation_call.answered_later) answer(call, id, result);
}

void Host::notification_event(const NotificationEvent& event) {
  deliver_notification_event(state_, event);
}

void Host::page_menu_event(const PageMenuChoice& choice) { raise_menu_choice(state_, choice); }

void Host::page_tray_event(std::uint64_t tray, const TrayIconEvent& event) {
  raise_tray_event(state_, tray, event);
}

void Host::shortcut_event(const Shortcut& shortcut, ShortcutState state) {
  deliver_page_hotkey(state_, shortcut, state);
}

void Host::window_gone(std::string_view label) {
  std::vector<std::uint64_t> gone;
  for (const auto& [rid, window_label] : state_.resource_windows) {
    if (window_label == label) gone.push_back(rid);
  }
  for (std::uint64_t rid : gone) release_resource(services_, state_, rid);
}

void release_resource(HostServices& services, HostState& state, std::uint64_t rid) {
  auto found = state.resources.find(rid);
  if (found != state.resources.end() && std::holds_alternative<PageTray>(found->second)) {
    services.backend().tray().remove_page_icon(rid);
  }
  if (found != state.resources.end()) state.resources.erase(found);
  state.resource_windows.erase(rid);
}

Operation naming_errors(std::string name, Operation operation) {
  return [name = std::move(name), operation = std::move(operation)](OperationCall& call) {
    Result<Json> result = operation(call);
    if (result.ok() || result.error().message.find(name) != std::string::npos) return result;
    return Result<Json>(make_error(name + ": " + result.error().message));
  };
}

Backend& OperationCall::backend() const { return services.backend(); }
Result<BackendWindow*> OperationCall::window() const {
  return services.backend_window(call.window_label);
}

const OperationTable& operation_table() {
  static const OperationTable table = [] {
    OperationTable t;
    add_app_operations(t);
    add_window_operations(t);
    add_webview_operations(t);
    add_dialog_operations(t);
    add_event_operations(t);
    add_shortcut_operations(t);
    add_path_operations(t);
    add_shell_operations(t);
    add_positioner_operations(t);
    add_notification_operations(t);
    add_image_operations(t);
    add_menu_operations(t);
    add_resource_operations(t);
    add_tray_operations(t);
    return t;
  }();
  return table;
}

Json position_json(std::int32_t x, std::int32_t y) { return Json{{"x", x}, {"y", y}}; }
Json size_json(std::uint32_t width, std::uint32_t height) {
  return Json{{"width", width}, {"height", height}};
}

}  // namespace velkaris::shell::bridge
