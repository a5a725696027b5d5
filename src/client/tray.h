// The tray icon with its menu, and the handlers of its menu and its mouse events.
#pragma once

#include <string>
#include <string_view>

#include "shell/api/app.h"
#include "shell/api/tray.h"
#include "shell/common/events.h"
#include "shell/common/result.h"

namespace velkaris::client {

inline constexpr std::string_view kTrayId = "tray";

struct TrayItem {
  std::string_view id;
  std::string_view label;
};
inline constexpr TrayItem kOfficialWebsiteItem{"official_website", "游戏官网"};
inline constexpr TrayItem kContactUsItem{"contact_us", "客服中心"};
inline constexpr TrayItem kFullScreenItem{"full_screen", "全屏模式"};
inline constexpr TrayItem kMuteItem{"mute", "静音模式"};
inline constexpr TrayItem kRefreshItem{"refresh", "刷新"};
inline constexpr TrayItem kHelpItem{"help", "使用帮助"};
inline constexpr TrayItem kQuitItem{"quit", "退出"};

inline constexpr std::string_view kReloadScript = "window.location.reload();";

// Taken out of the start URL to leave the official site's address.
inline constexpr std::string_view kLoginPagePath = "client/login.php";

inline constexpr std::string_view kHelpTitle = "使用帮助";
inline constexpr std::string_view kHelpText =
    "1.F11键进入全屏/Esc键取消全屏. \n2.Alt + A 为老板键. \n3.按Ctrl+R键刷新游戏.";

inline constexpr int kQuitExitCode = 0;

shell::Result<void> build_tray(const shell::App& app);

void on_menu_event(const shell::App& app, const shell::MenuEvent& event);

void on_tray_icon_event(const shell::TrayIcon& icon, const shell::TrayIconEvent& event);
// What on_tray_icon_event does, given the application the tray icon belongs to.
void handle_tray_icon_event(const shell::App& app, const shell::TrayIconEvent& event);

// The first configured window's start URL with every "client/login.php" removed.
std::string official_site_address(const shell::App& app);

}  // namespace velkaris::client
