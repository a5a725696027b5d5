// The event bus between pages and the host: listen, unlisten, emit to all, emit to a target.
#include <algorithm>

#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/common/message.h"

namespace velkaris::shell::bridge {
namespace {

// Event names: letters, digits, "-", "/", ":" and "_", as listeners in every page can rely on.
Result<std::string> event_name(OperationCall& call) {
  auto name = VELKARIS_TRY(call.args.string("event"));
  const bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
  if (!valid) {
    return call.args.error("event",
                           "event names must be non-empty and hold only letters, "
                           "digits, `-`, `/`, `:` and `_`");
  }
  return name;
}

void forget_gone_frames(HostState& state) {
  std::erase_if(state.listeners, [](const EventListener& l) { return l.frame.expired(); });
}

// Sends to every live listener of `event` that `accept` takes.
template <class Accept>
void deliver(HostState& state, const std::string& event, const Json& payload, Accept accept) {
  // A listener may go away while others are being told; work on a copy.
  const std::vector<EventListener> listeners = state.listeners;
  for (const EventListener& listener : listeners) {
    if (listener.event != event || !accept(listener)) continue;
    if (auto frame = listener.frame.lock()) frame->send(encode_event(listener.id, event, payload));
  }
}

// Names under the host's prefix are the host's own: a page that could emit them would pass
// made-up menu choices and tray clicks to the other pages of its window.
Result<std::string> emitted_event_name(OperationCall& call) {
  auto name = VELKARIS_TRY(event_name(call));
  if (name.starts_with(kHostEventPrefix)) {
    return call.args.error("event", "events named `" + std::string(kHostEventPrefix) +
                                        "...` are raised by the host only");
  }
  return name;
}

Result<Json> payload_of(OperationCall& call) {
  if (!call.args.has("payload")) return Json(nullptr);
  return call.args.value("payload");
}

}  // namespace

void emit_to_window(HostState& state, std::string_view window_label, const std::string& event,
                    const Json& payload) {
  deliver(state, event, payload,
          [&](const EventListener& listener) { return listener.window_label == window_label; });
}

void add_event_operations(OperationTable& t) {
  t["event|listen"] = [](OperationCall& call) -> Result<Json> {
    auto event = VELKARIS_TRY(event_name(call));
    if (!call.call.frame) return make_error("the calling frame cannot receive events");
    forget_gone_frames(call.state);
    if (call.state.listeners.size() >= kMaxListeners) {
      return make_error("too many event listeners (" + std::to_string(kMaxListeners) + ")");
    }
    EventListener listener{call.state.take_id(), event, call.call.window_label,
                           call.call.webview_label, call.call.frame};
    call.state.listeners.push_back(listener);
    return Json(listener.id);
  };
  t["event|unlisten"] = [](OperationCall& call) -> Result<Json> {
    auto event = VELKARIS_TRY(event_name(call));
    auto id = VELKARIS_TRY(call.args.integer("id"));
    // A frame removes its own listeners only.
    std::erase_if(call.state.listeners, [&](const EventListener& l) {
      return static_cast<std::int64_t>(l.id) == id && l.event == event &&
             l.frame.lock() == call.call.frame;
    });
    return Json(nullptr);
  };
  t["event|emit"] = [](OperationCall& call) -> Result<Json> {
    auto event = VELKARIS_TRY(emitted_event_name(call));
    auto payload = VELKARIS_TRY(payload_of(call));
    deliver(call.state, event, payload, [](const EventListener&) { return true; });
    return Json(nullptr);
  };
  t["event|emit_to"] = [](OperationCall& call) -> Result<Json> {
    auto event = VELKARIS_TRY(emitted_event_name(call));
    auto payload = VELKARIS_TRY(payload_of(call));
    auto target = VELKARIS_TRY(call.args.value("target"));
    // A target is a label, or {"kind": "Window" | "Webview" | "Any", "label": ...}.
    std::string kind = "Any";
    std::string label;
    if (target.is_string()) {
      label = target.get<std::string>();
    } else if (target.is_object()) {
      const Args target_args(call.args.command(), &target);
      auto target_label = VELKARIS_TRY(target_args.string("label"));
      auto target_kind = VELKARIS_TRY(target_args.optional_string("kind"));
      label = target_label;
      kind = target_kind.value_or("Any");
      if (kind != "Any" && kind != "Window" && kind != "Webview") {
        return call.args.error("target", "unknown target kind `" + kind + "`");
      }
    } else {
      return call.args.error(
          "target", "invalid type: " + describe_value(target) + ", expected a string or a map");
    }
    deliver(call.state, event, payload, [&](const EventListener& l) {
      return ((kind == "Any" || kind == "Window") && l.window_label == label) ||
             ((kind == "Any" || kind == "Webview") && l.webview_label == label);
    });
    return Json(nullptr);
  };
}

}  // namespace velkaris::shell::bridge
