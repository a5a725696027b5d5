// The render path in force for the whole run (render_path.h): chosen and said once before the
// first web view, given to every view, and moved to the safer one when the engine reports that
// it cannot create its rendering buffers.
#pragma once

#include <webkit2/webkit2.h>

namespace velkaris::shell::gtk {

// The first call probes, chooses, writes the one line on standard error and prepares the
// engine's environment, which it reads as it makes its first view; later calls do nothing.
void choose_render_path_before_first_view();

// Gives `view` the path in force, and the safer one should the engine fail later, until the
// view is finalised.
void follow_render_path(WebKitWebView* view);

}  // namespace velkaris::shell::gtk
