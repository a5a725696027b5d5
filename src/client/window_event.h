// The window-event hook: asks before the game window closes and offers the tray instead.
#pragma once

#include <string_view>

#include "shell/api/app.h"
#include "shell/common/events.h"

namespace velkaris::client {

inline constexpr std::string_view kCloseDialogTitle = "请确认";
inline constexpr std::string_view kCloseDialogText = "确认要关闭该游戏吗?";
inline constexpr std::string_view kCloseButtonLabel = "关闭游戏";
inline constexpr std::string_view kMinimizeButtonLabel = "最小化到系统托盘";

void window_event(const shell::Window& window, const shell::WindowEvent& event);

}  // namespace velkaris::client
