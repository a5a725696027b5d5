// System-wide hotkeys from pages. Their presses reach the hotkey service's one handler, the
// same that handles the application's own hotkeys.
#include "shell/bridge/host_services.h"
#include "shell/bridge/operations.h"
#include "shell/common/shortcut.h"

namespace velkaris::shell::bridge {
namespace {

Result<Shortcut> shortcut_of(OperationCall& call) {
  auto text = VELKARIS_TRY(call.args.string("shortcut"));
  Result<Shortcut> shortcut = parse_shortcut(text);
  if (!shortcut) return call.args.error("shortcut", shortcut.error().message);
  return *shortcut;
}

}  // namespace

void add_shortcut_operations(OperationTable& t) {
  t["global_shortcut|register"] = [](OperationCall& call) -> Result<Json> {
    auto shortcut = VELKARIS_TRY(shortcut_of(call));
    VELKARIS_TRY(call.services.register_shortcut(shortcut));
    return Json(nullptr);
  };
  t["global_shortcut|unregister"] = [](OperationCall& call) -> Result<Json> {
    auto shortcut = VELKARIS_TRY(shortcut_of(call));
    VELKARIS_TRY(call.services.unregister_shortcut(shortcut));
    return Json(nullptr);
  };
  t["global_shortcut|is_registered"] = [](OperationCall& call) -> Result<Json> {
    auto shortcut = VELKARIS_TRY(shortcut_of(call));
    return Json(call.services.shortcut_registered(shortcut));
  };
}

}  // namespace velkaris::shell::bridge
