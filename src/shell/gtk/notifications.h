// Desktop notifications through the freedesktop notification service on the session bus.
#pragma once

#include <cstdint>
#include <string>

#include "shell/backend.h"

namespace velkaris::shell::gtk {

Result<std::uint32_t> show_notification(const std::string& app_name,
                                        const Notification& notification);
Result<void> close_notification(std::uint32_t id);

}  // namespace velkaris::shell::gtk
