// Moving the calling window to a named place on its monitor.
#include <cctype>

#include "shell/backend.h"
#include "shell/bridge/operations.h"
#include "shell/runtime.h"

namespace velkaris::shell::bridge {
namespace {

std::string folded(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '-') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

}  // namespace

void add_positioner_operations(OperationTable& t) {
  t["positioner|move_window"] = [](OperationCall& call) -> Result<Json> {
    if (!call.runtime.has_service(Service::kPositioner)) {
      return make_error("the window positioning service is not registered");
    }
    auto name = VELKARIS_TRY(call.args.string("position"));
    const std::string place = folded(name);
    if (place.rfind("tray", 0) == 0) return not_supported("positions next to the tray icon");
    // Horizontal: 0 left, 1 centre, 2 right; vertical likewise.
    int h = -1;
    int v = -1;
    if (place == "topleft") h = 0, v = 0;
    if (place == "topright") h = 2, v = 0;
    if (place == "bottomleft") h = 0, v = 2;
    if (place == "bottomright") h = 2, v = 2;
    if (place == "topcenter") h = 1, v = 0;
    if (place == "bottomcenter") h = 1, v = 2;
    if (place == "leftcenter") h = 0, v = 1;
    if (place == "rightcenter") h = 2, v = 1;
    if (place == "center") h = 1, v = 1;
    if (h < 0) return call.args.error("position", "unknown position `" + name + "`");
    BackendWindow* window = VELKARIS_TRY(call.window());
    auto monitor = VELKARIS_TRY(window->current_monitor());
    auto size = VELKARIS_TRY(window->outer_size());
    auto along = [](std::int32_t start, std::uint32_t room, std::uint32_t extent, int where) {
      const std::int64_t free = static_cast<std::int64_t>(room) - extent;
      return static_cast<std::int32_t>(start + (where == 0 ? 0 : where == 1 ? free / 2 : free));
    };
    const PhysicalPosition position{along(monitor.position.x, monitor.size.width, size.width, h),
                                    along(monitor.position.y, monitor.size.height, size.height, v)};
    VELKARIS_TRY(window->set_position(position));
    return Json(nullptr);
  };
}

}  // namespace velkaris::shell::bridge
