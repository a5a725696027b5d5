/*
 * Mutes or unmutes a web view through WebKitGTK, always reporting success.
 */
#include "shell/backend/gtk/native_gtk.h"

namespace velkaris::shell::gtk {

Result<void> NativeAudioGtk::set_muted(bool muted) {
  webkit_web_view_set_is_muted(view_, muted ? TRUE : FALSE);
  return success();
}

}  // namespace velkaris::shell::gtk
