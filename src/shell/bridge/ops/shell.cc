// Opening addresses with the desktop's default handler. Only web, mail and telephone
// addresses: never a file, a folder or a program, whatever the page asks.
#include "shell/backend/backend.h"
#include "shell/bridge/host_services.h"
#include "shell/bridge/operations.h"
#include "url/url.h"

namespace velkaris::shell::bridge {

void add_shell_operations(OperationTable& t) {
  t["shell|open"] = [](OperationCall& call) -> Result<Json> {
    if (!call.services.has_service(Service::kShell)) {
      return make_error("the shell service is not registered");
    }
    auto address = VELKARIS_TRY(call.args.string("path"));
    if (call.args.has("with")) {
      return call.args.error("with", "opening with a named program is not allowed");
    }
    const std::optional<url::Url> url = url::Url::parse(address);
    const std::string_view scheme = url ? url->scheme() : std::string_view();
    if (!url || (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel")) {
      return call.args.error("path", "only http, https, mailto and tel addresses can be opened");
    }
    // The parser's serialisation: no spaces, no leading "-" a handler could take for an option.
    VELKARIS_TRY(call.backend().open_with_default_handler(url->href()));
    return Json(nullptr);
  };
}

}  // namespace velkaris::shell::bridge
