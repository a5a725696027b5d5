#include "client/setup.h"

#include <cstdint>

#include "client/fault_points.h"
#include "client/game_window.h"
#include "client/tray.h"
#include "shell/common/fatal.h"

namespace velkaris::client {
namespace {

// Each halving truncates toward zero before the sums, in signed 32-bit arithmetic, so a window
// larger than its monitor overhangs it evenly on both sides.
shell::PhysicalPosition centred_position(const shell::Monitor& monitor,
                                         const shell::PhysicalSize& window) {
  const auto half = [](std::uint32_t extent) { return static_cast<std::int32_t>(extent) / 2; };
  // Summed in 64 bits and wrapped back, which is what 32-bit wrap-around would give.
  const std::int64_t x =
      std::int64_t{monitor.position.x} + half(monitor.size.width) - half(window.width);
  const std::int64_t y =
      std::int64_t{monitor.position.y} + half(monitor.size.height) - half(window.height);
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// A window that cannot be centred stays where the platform opened it: not worth stopping for.
void centre_on_monitor(const shell::Window& window) {
  const auto monitor = window.current_monitor();
  if (!monitor) return;
  const auto size = window.outer_size();
  if (!size) return;
  (void)window.set_position(centred_position(*monitor, *size));
}

}  // namespace

shell::Result<void> setup(const shell::App& app) {
  const auto window = app.window(kGameWindowLabel);
  if (!window) shell::fatal(fault::kSetupNoGameWindow);

  // Centred before it is shown, so the player never sees it jump.
  centre_on_monitor(*window);
  (void)window->show();

  return build_tray(app);
}

}  // namespace velkaris::client
