// The host side of the bridge: decodes each call, runs the access check for service
// operations, hands application commands to the command handler, and answers the frame.
#pragma once

#include <string_view>

#include "shell/bridge/host_state.h"
#include "shell/common/bridge_call.h"
#include "shell/common/events.h"
#include "shell/common/shortcut.h"

namespace velkaris::shell::bridge {

class HostServices;

class Host {
 public:
  explicit Host(HostServices& services) : services_(services) {}

  // On the event-loop thread. Every call gets exactly one answer unless its frame is gone, or
  // a command handler keeps its responder for later. A batch is handled call by call, in
  // order, and its answers go back together.
  void handle(const BridgeCall& call);
  // On the event-loop thread: tells the document that showed the notification, if it is still
  // shown, through its notification listeners.
  void notification_event(const NotificationEvent& event);

  // What the player did with menus and tray icons that pages made (see EventSink).
  void page_menu_event(const PageMenuChoice& choice);
  void page_tray_event(std::uint64_t tray, const TrayIconEvent& event);
  // A hotkey was pressed or released: the page that registered it hears of it.
  void shortcut_event(const Shortcut& shortcut, ShortcutState state);
  // The window `label` has gone: its pages' resources go with it, tray icons off the screen.
  void window_gone(std::string_view label);

 private:
  void handle_one(const BridgeCall& call, std::string_view text);

  HostServices& services_;
  HostState state_;
};

}  // namespace velkaris::shell::bridge
