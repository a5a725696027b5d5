/*
 * Reads the displays' properties from Win32 into Monitor values. all_monitors passes each handle
 * the system enumerates to describe_monitor and leaves out those it cannot describe.
 */
#include "shell/backend/win32/monitors.h"

#include "shell/backend/win32/compat.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

constexpr double kDefaultDpi = 96.0;

}  // namespace

std::optional<Monitor> describe_monitor(HMONITOR handle) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (handle == nullptr || !GetMonitorInfoW(handle, &info)) return std::nullopt;
  const RECT& area = info.rcMonitor;
  Monitor monitor;
  monitor.name = narrow(info.szDevice);
  // Left and top can be negative, for a display left of or above the primary one.
  monitor.position = PhysicalPosition{area.left, area.top};
  monitor.size = PhysicalSize{static_cast<std::uint32_t>(area.right - area.left),
                              static_cast<std::uint32_t>(area.bottom - area.top)};
  // 144 DPI gives 144 / 96 = 1.5.
  monitor.scale_factor = dpi_for_monitor(handle) / kDefaultDpi;
  return monitor;
}

std::vector<Monitor> all_monitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR handle, HDC, LPRECT, LPARAM data) -> BOOL {
        if (std::optional<Monitor> monitor = describe_monitor(handle)) {
          reinterpret_cast<std::vector<Monitor>*>(data)->push_back(std::move(*monitor));
        }
        // TRUE goes on with the enumeration, even after a monitor that was skipped.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

}  // namespace velkaris::shell::win32
