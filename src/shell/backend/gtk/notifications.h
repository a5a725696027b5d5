// Desktop notifications through the freedesktop notification service on the session bus.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/backend/backend.h"

namespace velkaris::shell::gtk {

// Every request is only sent: the answer comes through the main loop, so a slow or hung
// service holds nothing but the one call's answer, and that for a bounded time. The service's
// ActionInvoked and NotificationClosed signals for the notifications shown here go to the
// sink; those of other programs' notifications are not ours to report.
class Notifications {
 public:
  // `default_action_label` names the click on a notification itself. Desktops show none for it
  // as a rule; those that list it (in a context menu, say) show this.
  Notifications(EventSink& sink, std::string app_name, std::string default_action_label);
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  void show(const Notification& notification, NotificationShown shown);
  Result<void> close(std::uint32_t id);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velkaris::shell::gtk
