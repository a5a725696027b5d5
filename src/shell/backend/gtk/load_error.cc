#include "shell/backend/gtk/load_error.h"

#include <gio/gio.h>

namespace velkaris::shell::gtk {

LoadFailure classify_load_error(const GError* error, bool network_available) {
  if (error == nullptr) return LoadFailure::kFailed;
  if (error->domain == G_TLS_ERROR) return LoadFailure::kNotSecure;
  const LoadFailure offline_or_unknown =
      network_available ? LoadFailure::kNoAnswer : LoadFailure::kNoConnection;
  if (error->domain == G_RESOLVER_ERROR) return offline_or_unknown;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
        return LoadFailure::kNoConnection;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return offline_or_unknown;
      // The site's computer was reached, or the network let it answer, and it did not.
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_TIMED_OUT:
      case G_IO_ERROR_CONNECTION_CLOSED:
        return LoadFailure::kNoAnswer;
      default:
        break;
    }
  }
  // Whatever else went wrong, without a network that is what the player needs to know.
  return network_available ? LoadFailure::kFailed : LoadFailure::kNoConnection;
}

}  // namespace velkaris::shell::gtk
