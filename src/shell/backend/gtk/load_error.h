// What a failed load's error means to the player: the engine reports the network library's own
// errors (GIO's, its resolver's, its TLS layer's) for loads that never reached a page.
#pragma once

#include <glib.h>

#include "shell/support/load_failure.h"

namespace velkaris::shell::gtk {

// `network_available`: whether the system has a network at all (GNetworkMonitor), which tells
// an unknown site from a computer that is offline when the name of the site cannot be looked up.
LoadFailure classify_load_error(const GError* error, bool network_available);

}  // namespace velkaris::shell::gtk
