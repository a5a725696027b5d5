// Desktop notifications through the freedesktop notification service on the session bus.
#pragma once

#include <cstdint>
#include <string>

#include "shell/backend.h"

namespace velkaris::shell::gtk {

// Both only send their request: the answer comes through the main loop, so a slow or hung
// service holds nothing but the one call's answer, and that for a bounded time.
void show_notification(const std::string& app_name, const Notification& notification,
                       NotificationShown shown);
Result<void> close_notification(std::uint32_t id);

}  // namespace velkaris::shell::gtk
