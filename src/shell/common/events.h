// Events the shell delivers to the application's hooks and handlers.
#pragma once

#include <cstdint>
#include <string>

#include "shell/common/geometry.h"

namespace velkaris::shell {

enum class PageLoadStage { kStarted, kFinished };

struct PageLoadEvent {
  std::string url;
  PageLoadStage stage = PageLoadStage::kStarted;
};

// The pending close of a window. Cancelling it before the window-event hooks return keeps the
// window open; otherwise the shell closes the window once every hook has run.
class CloseRequest {
 public:
  void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 private:
  bool cancelled_ = false;
};

struct WindowEvent {
  enum class Kind {
    kCloseRequested,
    kDestroyed,
    kResized,
    kMoved,
    kFocused,
    kScaleFactorChanged,
    kDragDrop,
    kThemeChanged,
  };
  Kind kind = Kind::kResized;
  CloseRequest* close_request = nullptr;  // set only for kCloseRequested, valid during the hook
};

enum class MouseButton { kLeft, kRight, kMiddle };
enum class MouseButtonState { kDown, kUp };

struct TrayIconEvent {
  enum class Kind { kClick, kEnter, kMove, kLeave };
  Kind kind = Kind::kClick;
  std::string id;                                         // the tray icon's id
  PhysicalPosition position;                              // the mouse
  Rect icon_rect;                                         // the icon on the screen
  MouseButton button = MouseButton::kLeft;                // kClick only
  MouseButtonState button_state = MouseButtonState::kUp;  // kClick only
};

struct MenuEvent {
  std::string id;  // the chosen item's id
};

// What became of a notification the backend showed: the player chose one of its actions, or it
// went away.
struct NotificationEvent {
  enum class Kind { kActionInvoked, kClosed };
  enum class CloseReason { kExpired, kDismissed, kClosedByCall, kUndefined };
  Kind kind = Kind::kActionInvoked;
  std::uint32_t id = 0;  // as the backend's show_notification answered it
  std::string action;    // kActionInvoked: a button's id, or "default" for the notification
  CloseReason reason = CloseReason::kUndefined;  // kClosed only
};

}  // namespace velkaris::shell
