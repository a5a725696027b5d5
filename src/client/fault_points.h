// The client's fault points: stable fault codes that name the module and point number where an
// unexpected failure ended the process. Numbers are quoted in crash reports; never renumber.
#pragma once

#include "shell/common/fatal.h"

namespace velkaris::client::fault {

using shell::FaultPoint;

// lib
inline constexpr FaultPoint kConfigDoesNotParse{"lib", 24,
                                                "the built-in configuration does not parse"};
inline constexpr FaultPoint kRunFailed{"lib", 25,
                                       "an error occurred while running the application"};

// setup
inline constexpr FaultPoint kSetupNoGameWindow{"setup", 17, "no game window"};

// page_load: the page-load hook
inline constexpr FaultPoint kMaximizableFailed{"page_load", 22,
                                               "cannot make the game window maximizable"};
inline constexpr FaultPoint kMaximizeFailed{"page_load", 23, "cannot maximize the game window"};
inline constexpr FaultPoint kResizableFailed{"page_load", 24,
                                             "cannot make the game window resizable"};
inline constexpr FaultPoint kTitleReadFailed{"page_load", 34, "cannot read the game window title"};
inline constexpr FaultPoint kTitleSetFailed{"page_load", 37, "cannot set the game window title"};
inline constexpr FaultPoint kContextMenuScriptFailed{"page_load", 56,
                                                     "cannot evaluate the context-menu script"};

// page_load: the hotkey handler
inline constexpr FaultPoint kHotkeyNoGameWindow{"page_load", 71, "no game window"};
inline constexpr FaultPoint kToggleFullscreenFailed{"page_load", 76, "cannot toggle full screen"};
inline constexpr FaultPoint kLeaveFullscreenFailed{"page_load", 80, "cannot leave full screen"};
inline constexpr FaultPoint kBossKeyNoGameWindow{"page_load", 84, "no game window"};
inline constexpr FaultPoint kBossKeyHideFailed{"page_load", 87, "cannot hide the game window"};
inline constexpr FaultPoint kBossKeyShowFailed{"page_load", 89, "cannot show the game window"};
inline constexpr FaultPoint kBossKeyForegroundFailed{
    "page_load", 90, "cannot bring the game window to the foreground"};

// window_event
inline constexpr FaultPoint kCloseNoGameWindow{"window_event", 8, "no game window"};

// tray: the tray build
inline constexpr FaultPoint kNoDefaultWindowIcon{"tray", 43,
                                                 "the application has no default window icon"};

// tray: the menu actions
inline constexpr FaultPoint kFullScreenNoGameWindow{"tray", 49, "no game window"};
inline constexpr FaultPoint kFullScreenFailed{"tray", 52, "cannot set full screen"};
inline constexpr FaultPoint kRefreshNoGameWindow{"tray", 57, "no game window"};
inline constexpr FaultPoint kReloadScriptFailed{"tray", 58, "cannot evaluate the reload script"};
inline constexpr FaultPoint kOfficialSiteLaunchFailed{"tray", 65, "cannot open the official site"};
inline constexpr FaultPoint kMuteNoGameWindow{"tray", 69, "no game window"};
inline constexpr FaultPoint kMuteNoCoreView{"tray", 82, "cannot get the core web view"};
inline constexpr FaultPoint kMuteNoAudio{"tray", 84, "the web engine cannot mute"};
inline constexpr FaultPoint kServiceLaunchFailed{"tray", 95,
                                                 "cannot open the customer-service page"};
inline constexpr FaultPoint kNoConfiguredWindow{"tray", 140,
                                                "the configuration declares no window"};

}  // namespace velkaris::client::fault
