// Moving the calling window to a named place on its monitor, or beside a tray icon its pages
// made.
#include <cctype>
#include <variant>

#include "shell/backend/backend.h"
#include "shell/bridge/host_services.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"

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

// The tray icon the window goes beside: the one named by `tray`, else the first that the
// window's pages made.
Result<std::uint64_t> tray_for(OperationCall& call) {
  auto id = VELKARIS_TRY(call.args.optional_string("tray"));
  for (const auto& [rid, resource] : call.state.resources) {
    const auto* tray = std::get_if<PageTray>(&resource);
    if (tray == nullptr || (id && tray->id != *id)) continue;
    if (call.state.owned(rid, call.window_label()) != nullptr) return rid;
  }
  if (id) return make_error("no tray icon \"" + *id + "\" made by this window's pages");
  return make_error("positions next to the tray need a tray icon made by this window's pages");
}

// Above the icon (a taskbar at the bottom of the screen) or, for the Bottom kinds, below it (a
// panel at the top); aligned with the icon's left edge, its right edge or its centre.
Result<Json> move_beside_tray(OperationCall& call, const std::string& place,
                              const std::string& name) {
  int h = -1;
  bool below = false;
  if (place == "trayleft") h = 0;
  if (place == "traycenter") h = 1;
  if (place == "trayright") h = 2;
  if (place == "traybottomleft") h = 0, below = true;
  if (place == "traybottomcenter") h = 1, below = true;
  if (place == "traybottomright") h = 2, below = true;
  if (h < 0) return call.args.error("position", "unknown position `" + name + "`");
  const std::uint64_t tray = VELKARIS_TRY(tray_for(call));
  const Rect icon = VELKARIS_TRY(call.backend().tray().page_icon_rect(tray));
  BackendWindow* window = VELKARIS_TRY(call.window());
  auto size = VELKARIS_TRY(window->outer_size());
  const std::int64_t icon_width = icon.size.width;
  const std::int64_t x = icon.position.x + (h == 0   ? 0
                                            : h == 1 ? (icon_width - size.width) / 2
                                                     : icon_width - size.width);
  const std::int64_t y = below ? icon.position.y + static_cast<std::int64_t>(icon.size.height)
                               : icon.position.y - static_cast<std::int64_t>(size.height);
  VELKARIS_TRY(window->set_position({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}));
  return Json(nullptr);
}

}  // namespace

void add_positioner_operations(OperationTable& t) {
  t["positioner|move_window"] = [](OperationCall& call) -> Result<Json> {
    if (!call.services.has_service(Service::kPositioner)) {
      return make_error("the window positioning service is not registered");
    }
    auto name = VELKARIS_TRY(call.args.string("position"));
    const std::string place = folded(name);
    if (place.starts_with("tray")) {
      return naming_errors("positioner|move_window", [&](OperationCall& inner) {
        return move_beside_tray(inner, place, name);
      })(call);
    }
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
