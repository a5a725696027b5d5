// The window family: the calling page's window, its monitors and the pointer. What the window
// allows (window_flags.h) is read and set through the runtime, which keeps it; what the window is
// comes from the backend.
#include "shell/backend/backend.h"
#include "shell/bridge/host_services.h"
#include "shell/bridge/operations.h"

namespace velkaris::shell::bridge {
namespace {

Json monitor_json(const Monitor& monitor) {
  // The key is present even for a monitor without a name, with null as its value.
  return Json{{"name", monitor.name ? Json(*monitor.name) : Json(nullptr)},
              {"position", position_json(monitor.position.x, monitor.position.y)},
              {"size", size_json(monitor.size.width, monitor.size.height)},
              {"scaleFactor", monitor.scale_factor}};
}

// An operation that reads one thing from the calling window's state.
template <class Read>
Operation window_read(Read read) {
  // `read` is captured by value because the operation stays in the table long after window_read
  // has returned. The window and its info are fetched anew on each call, so nothing is cached
  // between calls.
  return [read](OperationCall& call) -> Result<Json> {
    BackendWindow* window = VELKARIS_TRY(call.window());
    auto info = VELKARIS_TRY(window->info());
    return read(info);
  };
}

// An operation that acts on the calling window and answers null.
Operation window_action(Result<void> (BackendWindow::*action)()) {
  // The member pointer is copied into the lambda, so one wrapper serves any BackendWindow method
  // that takes no arguments and returns Result<void>.
  return [action](OperationCall& call) -> Result<Json> {
    BackendWindow* window = VELKARIS_TRY(call.window());
    VELKARIS_TRY((window->*action)());
    return Json(nullptr);
  };
}

// The right and bottom edges are excluded: a monitor at 0 with width 1920 holds 0 to 1919, and
// 1920 belongs to its neighbour. The casts keep the sums signed. For a monitor at -1920 with width
// 1280 the edge is -640, where adding the unsigned width directly would wrap to a huge positive
// number.
bool contains(const Monitor& monitor, std::int64_t x, std::int64_t y) {
  return x >= monitor.position.x && y >= monitor.position.y &&
         x < monitor.position.x + static_cast<std::int64_t>(monitor.size.width) &&
         y < monitor.position.y + static_cast<std::int64_t>(monitor.size.height);
}

}  // namespace

void add_window_operations(OperationTable& t) {
  t["window|available_monitors"] = [](OperationCall& call) -> Result<Json> {
    auto monitors = VELKARIS_TRY(call.backend().available_monitors());
    Json list = Json::array();
    for (const Monitor& monitor : monitors) list.push_back(monitor_json(monitor));
    return list;
  };
  t["window|current_monitor"] = [](OperationCall& call) -> Result<Json> {
    BackendWindow* window = VELKARIS_TRY(call.window());
    // Kept as a Result and not unwrapped with VELKARIS_TRY, because failure here is an answer and
    // not an error for the page.
    Result<Monitor> monitor = window->current_monitor();
    // A window on no monitor (moved off every screen) has none to report.
    if (!monitor) return Json(nullptr);
    return monitor_json(*monitor);
  };
  t["window|primary_monitor"] = [](OperationCall& call) -> Result<Json> {
    auto monitor = VELKARIS_TRY(call.backend().primary_monitor());
    // No primary monitor gives null, while a failed query has already returned its error above.
    return monitor ? monitor_json(*monitor) : Json(nullptr);
  };
  t["window|monitor_from_point"] = [](OperationCall& call) -> Result<Json> {
    auto x = VELKARIS_TRY(call.args.number("x"));
    auto y = VELKARIS_TRY(call.args.number("y"));
    auto monitors = VELKARIS_TRY(call.backend().available_monitors());
    for (const Monitor& monitor : monitors) {
      // The casts drop the fraction towards zero, so 1919.7 is tested as 1919. Where monitors
      // overlap, the first in the backend's list wins.
      if (contains(monitor, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y))) {
        return monitor_json(monitor);
      }
    }
    // A point outside every monitor, such as one in a gap between screens, gives null.
    return Json(nullptr);
  };
  t["window|cursor_position"] = [](OperationCall& call) -> Result<Json> {
    auto position = VELKARIS_TRY(call.backend().cursor_position());
    return position_json(position.x, position.y);
  };
  t["window|inner_position"] = window_read(
      [](const WindowInfo& w) { return position_json(w.inner_position.x, w.inner_position.y); });
  t["window|outer_position"] = window_read(
      [](const WindowInfo& w) { return position_json(w.outer_position.x, w.outer_position.y); });
  t["window|inner_size"] = window_read(
      [](const WindowInfo& w) { return size_json(w.inner_size.width, w.inner_size.height); });
  t["window|outer_size"] = window_read(
      [](const WindowInfo& w) { return size_json(w.outer_size.width, w.outer_size.height); });
  t["window|scale_factor"] = window_read([](const WindowInfo& w) { return Json(w.scale_factor); });
  t["window|title"] = window_read([](const WindowInfo& w) { return Json(w.title); });
  // Any theme other than kDark is reported as "light".
  t["window|theme"] = window_read(
      [](const WindowInfo& w) { return Json(w.theme == Theme::kDark ? "dark" : "light"); });
  t["window|is_focused"] = window_read([](const WindowInfo& w) { return Json(w.focused); });
  t["window|is_fullscreen"] = window_read([](const WindowInfo& w) { return Json(w.fullscreen); });
  t["window|is_maximized"] = window_read([](const WindowInfo& w) { return Json(w.maximized); });
  t["window|is_minimized"] = window_read([](const WindowInfo& w) { return Json(w.minimized); });
  t["window|is_visible"] = window_read([](const WindowInfo& w) { return Json(w.visible); });
  // What the window allows, one reader and one setter per attribute of window_flags.h.
  for (const WindowFlagRow& row : kWindowFlagRows) {
    // Copied out of the row so that the lambdas hold just the value and no reference to the loop
    // variable.
    const WindowFlag flag = row.flag;
    // Assigning to the table replaces an entry of the same name, so a row must not reuse a name
    // registered above: one called "visible" would take the place of window|is_visible. The
    // setter's name comes whole from the row, without a prefix added here.
    t["window|is_" + std::string(row.name)] = [flag](OperationCall& call) -> Result<Json> {
      return Json(VELKARIS_TRY(call.services.window_flag(call.window_label(), flag)));
    };
    t["window|" + std::string(row.page_setter)] = [flag](OperationCall& call) -> Result<Json> {
      const bool value = VELKARIS_TRY(call.args.boolean("value"));
      // Goes through the runtime by window label, the same place the reader asks, so a value set
      // here is what the reader looks up next.
      VELKARIS_TRY(call.services.set_window_flag(call.window_label(), flag, value));
      return Json(nullptr);
    };
  }

  t["window|toggle_maximize"] = [](OperationCall& call) -> Result<Json> {
    BackendWindow* window = VELKARIS_TRY(call.window());
    auto info = VELKARIS_TRY(window->info());
    // Restoring comes before the flag check, so a window that is already maximised can be brought
    // back even when it is not maximizable.
    if (info.maximized) {
      VELKARIS_TRY(window->unmaximize());
      return Json(nullptr);
    }
    // The player cannot maximise a window whose maximise button is off, and nor can a page.
    if (!VELKARIS_TRY(call.services.window_flag(call.window_label(), WindowFlag::kMaximizable))) {
      return make_error("window \"" + call.window_label() + "\" is not maximizable");
    }
    VELKARIS_TRY(window->maximize());
    return Json(nullptr);
  };
  t["window|set_title"] = [](OperationCall& call) -> Result<Json> {
    // Arguments are read before the window is looked up, so a bad title is reported first and the
    // window is left alone.
    auto title = VELKARIS_TRY(call.args.string("title"));
    BackendWindow* window = VELKARIS_TRY(call.window());
    VELKARIS_TRY(window->set_title(title));
    return Json(nullptr);
  };
  t["window|set_fullscreen"] = [](OperationCall& call) -> Result<Json> {
    auto value = VELKARIS_TRY(call.args.boolean("value"));
    BackendWindow* window = VELKARIS_TRY(call.window());
    VELKARIS_TRY(window->set_fullscreen(value));
    return Json(nullptr);
  };
  t["window|show"] = window_action(&BackendWindow::show);
  t["window|hide"] = window_action(&BackendWindow::hide);
  t["window|close"] = [](OperationCall& call) -> Result<Json> {
    // Closing goes through the runtime by label, whereas show and hide act on the backend window
    // directly.
    VELKARIS_TRY(call.services.close_window(call.window_label()));
    return Json(nullptr);
  };
  t["window|maximize"] = window_action(&BackendWindow::maximize);
  t["window|unmaximize"] = window_action(&BackendWindow::unmaximize);
}

}  // namespace velkaris::shell::bridge
