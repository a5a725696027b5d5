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
# starts once to see whether the sandbox can work (src/shell/gtk/sandbox_probe.h).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
# Links open in the player's browser through xdg-open; the game itself runs without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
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
