#include "client/window_event.h"

#include <string>

#include "client/fault_points.h"
#include "client/game_window.h"
#include "client/tray.h"
#include "shell/common/dialog.h"
#include "shell/common/fatal.h"

namespace velkaris::client {

void window_event(const shell::Window& window, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::kCloseRequested) return;

  const auto game_window = window.app().window(kGameWindowLabel);
  if (!game_window) shell::fatal(fault::kCloseNoGameWindow);

  // The close stays pending while the player answers; it goes ahead unless cancelled below.
  const auto accepted = window.app().message_dialog(shell::MessageDialog{
      .title = std::string(kCloseDialogTitle),
      .text = std::string(kCloseDialogText),
      .icon = shell::DialogIcon::kInfo,
      .ok_label = std::string(kCloseButtonLabel),
      .cancel_label = std::string(kMinimizeButtonLabel),
  });
  if (!accepted) shell::fatal_platform(accepted.error().message);
  if (*accepted) return;

  // Declined or dismissed: the game keeps running, hidden, and the tray brings it back. Where
  // no tray icon is on the screen (no tray host) nothing could bring a hidden window back, so
  // the window goes to the taskbar instead.
  if (event.close_request != nullptr) event.close_request->cancel();
  const auto tray = window.app().tray_by_id(kTrayId);
  if (tray && tray->is_shown()) {
    (void)game_window->hide();
  } else {
    (void)game_window->minimize();
  }
}

}  // namespace velkaris::client
