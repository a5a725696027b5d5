// The displays as the shell describes them: device name, place and size in physical pixels, and
// the scale each one's DPI gives.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "shell/common/geometry.h"

namespace velkaris::shell::win32 {

// Nothing when the system no longer knows the monitor.
std::optional<Monitor> describe_monitor(HMONITOR handle);

// Every monitor of the desktop, in the system's order.
std::vector<Monitor> all_monitors();

}  // namespace velkaris::shell::win32
