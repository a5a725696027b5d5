// The resources family: the release of any resource a page holds by handle (menus are made in
// menu.cc, images in image.cc, tray icons in tray.cc). A resource belongs to the window whose
// page made it: other windows' pages cannot release it.
#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/bridge/resource_handles.h"

namespace velkaris::shell::bridge {

void add_resource_operations(OperationTable& t) {
  t["resources|close"] = [](OperationCall& call) -> Result<Json> {
    auto rid = VELKARIS_TRY(rid_of(call));
    if (call.state.owned(rid, call.window_label()) == nullptr) {
      return make_error("no resource with id " + std::to_string(rid));
    }
    release_resource(call.services, call.state, rid);
    return Json(nullptr);
  };
}

}  // namespace velkaris::shell::bridge
