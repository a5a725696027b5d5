/*
 * Sorts the error status of a WebView2 navigation into the few kinds of failure the shell tells
 * apart, in one switch that keeps no state.
 */
#include "shell/backend/win32/load_error.h"

namespace velkaris::shell::win32 {

std::optional<LoadFailure> load_failure_of(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return LoadFailure::kNoConnection;
    // The site's computer was reached, or the network let it answer, and it did not.
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
      return LoadFailure::kNoAnswer;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return LoadFailure::kNotSecure;
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED:
      // The only status that gives no failure; callers must expect the empty result.
      return std::nullopt;
    // Takes the unknown status and any value a newer runtime may add, so that an unlisted error
    // still counts as a failure.
    default:
      return LoadFailure::kFailed;
  }
}

}  // namespace velkaris::shell::win32
