// The game's page permission table: what pages in the game window may get from the web engine
// itself (pointer lock, autoplayed sound, the camera, the location, …). The shell asks it for
// every request the engine raises and answers at once: nothing granted here is ever put to the
// player as a prompt, and nothing is granted to a page or frame of another origin.
//
// A browser game needs the pointer held for mouse-look and its music and effects playing
// without a click first; the game site gets those. The local pages (the fallback page) play
// sound but lock nothing. Everything else is denied to both: the game has no use for the
// player's camera, microphone, screen, location, clipboard, devices or files, and shows its
// notifications through the host bridge's own operations (notification|*), not the web API.
// Full screen is no permission in either engine: the game window follows an element's full
// screen on its own.
#pragma once

#include <array>

#include "shell/policy/page_permissions.h"

namespace velkaris::client {

using shell::PagePermission;
using shell::PagePermissionEntry;

inline constexpr std::array<PagePermissionEntry, shell::kPagePermissionCount> kPagePermissionTable =
    {{
        {.permission = PagePermission::kPointerLock, .site = true, .local = false},
        {.permission = PagePermission::kAutoplay, .site = true, .local = true},
        {.permission = PagePermission::kCamera, .site = false, .local = false},
        {.permission = PagePermission::kMicrophone, .site = false, .local = false},
        {.permission = PagePermission::kScreenCapture, .site = false, .local = false},
        {.permission = PagePermission::kGeolocation, .site = false, .local = false},
        {.permission = PagePermission::kNotifications, .site = false, .local = false},
        {.permission = PagePermission::kClipboardRead, .site = false, .local = false},
        {.permission = PagePermission::kDeviceInfo, .site = false, .local = false},
        {.permission = PagePermission::kStorageAccess, .site = false, .local = false},
        {.permission = PagePermission::kPersistentStorage, .site = false, .local = false},
        {.permission = PagePermission::kMediaKeySystem, .site = false, .local = false},
        {.permission = PagePermission::kMidiSysex, .site = false, .local = false},
        {.permission = PagePermission::kSensors, .site = false, .local = false},
        {.permission = PagePermission::kFileAccess, .site = false, .local = false},
        {.permission = PagePermission::kLocalFonts, .site = false, .local = false},
        {.permission = PagePermission::kAutomaticDownloads, .site = false, .local = false},
        {.permission = PagePermission::kWindowManagement, .site = false, .local = false},
    }};

}  // namespace velkaris::client
