# The Debian package (CPack's DEB generator), made from the install rules by scripts/package deb:
# velkaris_<version>_<architecture>.deb, installing under /usr whatever the build's own prefix.

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velkaris")
set(CPACK_PACKAGE_VENDOR "Velkaris")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VELKARIS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# The install rules are the package's content: no files of CPack's own, stripped programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the browser game Velkaris")

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELKARIS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELKARIS_SITE_ORIGIN}/")
# The libraries the program and the web extension link, with the versions they need; CPack adds
# them to the programs named here, which the web engine's sandbox runs and the program itself
# starts once to see whether the sandbox can work (src/shell/backend/gtk/sandbox_probe.h).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web processes run in WebKit's sandbox, which starts them through bubblewrap and gives them
# the session bus through xdg-dbus-proxy (without either the client runs them unsandboxed).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
# What the game is better with, installed by apt unless told not to:
# - xdg-utils: links open in the player's browser through xdg-open; the game runs without it.
# - a font with Chinese characters: the game's texts and the site are Chinese, and a desktop
#   installed in another language may have no CJK font at all (the pages would show boxes).
#   Noto CJK first, the most complete; either WenQuanYi font, much smaller, also does.
# - a tray host: the tray icon is a StatusNotifierItem, with an XEmbed icon where no watcher
#   answers. KDE Plasma, Xfce, LXQt, MATE and Cinnamon show one or the other with their own
#   panels, and any of those installed satisfies this; GNOME shows neither without its
#   AppIndicator extension, which is the first choice and so what apt installs where none of the
#   others is there (GNOME, Debian's default desktop). (A Recommends of the extension alone would
#   bring gnome-shell, which it depends on, onto every other desktop.) The player enables the
#   extension once in GNOME's Extensions (README.md says how); without a host the game still
#   runs, and minimising to the tray minimises the window instead.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, \
gnome-shell-extension-appindicator | plasma-workspace | xfce4-panel | lxqt-panel | mate-panel \
| cinnamon")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velkaris opens the game site in a window of its own and adds what a browser
tab cannot give a player: a small login window that becomes a maximised game
window when the game starts, system-wide hotkeys (F11 for full screen, Alt+A
to hide the game at once), a confirmation before the game closes, and a tray
icon whose menu opens the official site and the customer service, mutes and
reloads the game.
.
The game runs in the page: the client holds no game logic and reads no
configuration at run time.")

include(CPack)
