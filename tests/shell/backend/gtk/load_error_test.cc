// What a failed load's error tells the player: the network library's errors as the engine
// reports them, with and without a network.

#include "shell/backend/gtk/load_error.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace velkaris::shell::gtk {
namespace {

TEST(LoadErrorTest, TellsNoNetworkFromASiteThatDidNotAnswerAndAnUntrustedCertificate) {
  struct Case {
    const char* what;
    GQuark domain;
    int code;
    LoadFailure online;
    LoadFailure offline;
  };
  const Case cases[] = {
      {"connection refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::kNoAnswer,
       LoadFailure::kNoAnswer},
      {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailure::kNoAnswer,
       LoadFailure::kNoAnswer},
      {"connection closed", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, LoadFailure::kNoAnswer,
       LoadFailure::kNoAnswer},
      {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE,
       LoadFailure::kNoConnection, LoadFailure::kNoConnection},
      {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, LoadFailure::kNoConnection,
       LoadFailure::kNoConnection},
      // A name that cannot be looked up: an unknown site, or no network to ask.
      {"name not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::kNoAnswer,
       LoadFailure::kNoConnection},
      {"resolver failed", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE,
       LoadFailure::kNoAnswer, LoadFailure::kNoConnection},
      {"bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailure::kNotSecure,
       LoadFailure::kNotSecure},
      {"anything else", G_IO_ERROR, G_IO_ERROR_CANCELLED, LoadFailure::kFailed,
       LoadFailure::kNoConnection},
      {"another library's", g_quark_from_static_string("WebKitNetworkError"), 399,
       LoadFailure::kFailed, LoadFailure::kNoConnection},
  };
  for (const Case& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, c.what);
    EXPECT_EQ(classify_load_error(error, true), c.online) << c.what;
    EXPECT_EQ(classify_load_error(error, false), c.offline) << c.what;
    g_error_free(error);
  }
}

}  // namespace
}  // namespace velkaris::shell::gtk
