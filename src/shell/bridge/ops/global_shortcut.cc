// System-wide hotkeys from pages. Their presses reach the hotkey service's one handler, the
// same that handles the application's own hotkeys, and the page that registered them as the
// host's event kShortcutEvent (deliver_page_hotkey). A page unregisters only what pages
// registered: the application's own hotkeys are out of its reach.
#include "shell/bridge/host_services.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/common/message.h"
#include "shell/common/shortcut.h"

namespace velkaris::shell::bridge {
namespace {

Result<Shortcut> shortcut_of(OperationCall& call) {
  auto text = VELKARIS_TRY(call.args.string("shortcut"));
  Result<Shortcut> shortcut = parse_shortcut(text);
  if (!shortcut) return call.args.error("shortcut", shortcut.error().message);
  return *shortcut;
}

}  // namespace

void deliver_page_hotkey(HostState& state, const Shortcut& shortcut, ShortcutState pressed) {
  const PageHotkey* hotkey = state.page_hotkey(shortcut);
  if (hotkey == nullptr || !hotkey->owner_shown()) return;
  const std::shared_ptr<FrameChannel> owner = hotkey->owner.lock();
  const Json payload{{"shortcut", to_string(shortcut)},
                     {"state", pressed == ShortcutState::kPressed ? "Pressed" : "Released"}};
  // A listener may go away while others are being told; work on a copy.
  const std::vector<EventListener> listeners = state.listeners;
  for (const EventListener& listener : listeners) {
    if (listener.event != kShortcutEvent || listener.frame.lock() != owner) continue;
    owner->send(encode_event(listener.id, kShortcutEvent, payload));
  }
}

void add_shortcut_operations(OperationTable& t) {
  t["global_shortcut|register"] = [](OperationCall& call) -> Result<Json> {
    auto shortcut = VELKARIS_TRY(shortcut_of(call));
    if (PageHotkey* hotkey = call.state.page_hotkey(shortcut); hotkey && !hotkey->owner_shown()) {
      // Registered by a page that has gone: still the system's, now this page's.
      hotkey->owner = call.call.frame;
      return Json(nullptr);
    }
    VELKARIS_TRY(call.services.register_shortcut(shortcut));
    call.state.page_hotkeys.push_back(PageHotkey{shortcut, call.call.frame});
    return Json(nullptr);
  };
  t["global_shortcut|unregister"] = [](OperationCall& call) -> Result<Json> {
    auto shortcut = VELKARIS_TRY(shortcut_of(call));
    const PageHotkey* hotkey = call.state.page_hotkey(shortcut);
    const bool own =
        hotkey != nullptr && (!hotkey->owner_shown() || hotkey->owner.lock() == call.call.frame);
    if (hotkey == nullptr && !call.services.shortcut_registered(shortcut)) {
      return make_error("hotkey " + to_string(shortcut) + " is not registered");
    }
    if (!own) {
      return make_error("hotkey " + to_string(shortcut) + " was not registered by this page");
    }
    VELKARIS_TRY(call.services.unregister_shortcut(shortcut));
    std::erase_if(call.state.page_hotkeys,
                  [&](const PageHotkey& entry) { return entry.shortcut == shortcut; });
    return Json(nullptr);
  };
  t["global_shortcut|is_registered"] = [](OperationCall& call) -> Result<Json> {
    auto shortcut = VELKARIS_TRY(shortcut_of(call));
    return Json(call.services.shortcut_registered(shortcut));
  };
}

}  // namespace velkaris::shell::bridge
