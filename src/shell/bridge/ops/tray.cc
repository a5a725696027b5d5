// Tray icons that pages make. Each is a resource of the window whose page made it, kept apart
// from the client's own icon: the id "tray" is the client's, which no page can make, get,
// change or remove. A window's pages have at most kMaxPageTrays icons at a time, and the icons
// go when the window goes. Clicks reach the pages of the window as the event "velkaris://tray",
// choices in an icon's menu as "velkaris://menu".
#include <variant>

#include "shell/bridge/host_services.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/bridge/resource_handles.h"
#include "shell/support/file_system.h"

namespace velkaris::shell::bridge {
namespace {

// The client's own tray icon (see client/tray.cc).
constexpr std::string_view kClientTrayId = "tray";
// A tray shows a small picture; anything larger only costs memory in the tray host.
constexpr std::uint32_t kMaxTrayIconSide = 1024;

// The pointer leads to the stored tray, not to a copy; change_tray writes its result through it.
Result<PageTray*> tray_of(OperationCall& call, std::uint64_t rid) {
  return resource<PageTray>(call, rid, "tray icon");
}

// An absent key gives an empty optional, which callers take as "no icon"; a bad handle or an
// oversized image is an error. The image is returned by value, so the tray holds an Image of its
// own and not the page's handle.
Result<std::optional<Image>> icon_of(OperationCall& call, const Args& args, std::string_view key) {
  auto rid = VELKARIS_TRY(args.optional_integer(key));
  if (!rid) return std::optional<Image>();
  auto id = VELKARIS_TRY(positive_rid(args, key, *rid));
  const Image* image = VELKARIS_TRY(resource<Image>(call, id, "image"));
  // Each side is checked by itself: 1024x1024 passes, 1025x16 does not.
  if (image->width > kMaxTrayIconSide || image->height > kMaxTrayIconSide) {
    return args.error(key, "tray icons are at most " + std::to_string(kMaxTrayIconSide) + "x" +
                               std::to_string(kMaxTrayIconSide) + " pixels");
  }
  return std::optional<Image>(*image);
}

// The menu resource under `key` and the copy of it the tray shows, choices reporting `tray`.
Result<std::pair<std::optional<std::uint64_t>, std::optional<PageMenu>>> menu_of(
    OperationCall& call, const Args& args, std::string_view key, std::uint64_t tray) {
  // Both halves of the pair are empty when the key is absent and both set otherwise: first the
  // handle of the page's menu, second the copy to show. Callers store them together so that the
  // two stay in step.
  auto rid = VELKARIS_TRY(args.optional_integer(key));
  if (!rid) return std::pair<std::optional<std::uint64_t>, std::optional<PageMenu>>();
  auto id = VELKARIS_TRY(positive_rid(args, key, *rid));
  // `tray` has to be the id of the icon that will show the copy, which is why new_tray must know
  // its id before the icon exists.
  auto copy = VELKARIS_TRY(page_menu_copy(call.state, call.window_label(), id, tray));
  return std::pair<std::optional<std::uint64_t>, std::optional<PageMenu>>(id, std::move(copy));
}

Result<std::optional<std::string>> temp_dir_of(const Args& args, std::string_view key) {
  auto path = VELKARIS_TRY(args.optional_string(key));
  // Nothing is written there by this client; the path is kept for the page to rely on.
  if (path && !is_absolute_path(*path)) {
    return args.error(key, "expected an absolute path");
  }
  return path;
}

// Ownership lives in resource_windows, a separate map under the same ids. A tray with no entry
// there counts for no window.
std::size_t trays_of_window(const HostState& state, std::string_view window_label) {
  std::size_t count = 0;
  for (const auto& [rid, resource] : state.resources) {
    if (!std::holds_alternative<PageTray>(resource)) continue;
    auto owner = state.resource_windows.find(rid);
    if (owner != state.resource_windows.end() && owner->second == window_label) ++count;
  }
  return count;
}

// Ids are looked up within one window: a tray with the same id made by another window's page is
// passed over, so two windows may each have an icon called "main".
std::optional<std::uint64_t> find_by_id(const HostState& state, std::string_view window_label,
                                        std::string_view id) {
  for (const auto& [rid, resource] : state.resources) {
    const auto* tray = std::get_if<PageTray>(&resource);
    if (tray == nullptr || tray->id != id) continue;
    auto owner = state.resource_windows.find(rid);
    if (owner != state.resource_windows.end() && owner->second == window_label) return rid;
  }
  return std::nullopt;
}

// Runs `change` on a copy of the tray's shown state and keeps it once the backend shows it: a
// change the desktop refuses leaves the icon as it was.
template <class Change>
Result<Json> change_tray(OperationCall& call, Change change) {
  // The steps every setter shares: find the tray, let `change` edit a copy, show the copy, store
  // it. `change` also gets the id because a menu copy must be tied to its tray. An error from any
  // step returns before the stored tray is touched.
  auto rid = VELKARIS_TRY(rid_of(call));
  PageTray* tray = VELKARIS_TRY(tray_of(call, rid));
  PageTray changed = *tray;
  VELKARIS_TRY(change(changed, rid));
  // The backend is given the whole shown state rather than the one field that changed.
  VELKARIS_TRY(call.backend().tray().update_page_icon(rid, changed.shown));
  // The backend call may have run a nested loop; look the tray up again.
  tray = VELKARIS_TRY(tray_of(call, rid));
  *tray = std::move(changed);
  return Json(nullptr);
}

// Reads and checks all options first, then adds the icon to the backend, and only then records it,
// so a refused request leaves no entry in the resource maps.
Result<Json> new_tray(OperationCall& call) {
  auto options = VELKARIS_TRY(call.args.optional_object("options"));
  // Stands in for missing options, so that every lookup below simply finds its key absent. `o` is
  // given a pointer to it, so it has to live as long as `o` does.
  const Json empty = Json::object();
  const Args o(call.args.command(), options ? &*options : &empty);
  auto id = VELKARIS_TRY(o.optional_string("id"));
  auto icon = VELKARIS_TRY(icon_of(call, o, "icon"));
  auto tooltip = VELKARIS_TRY(o.optional_string("tooltip"));
  auto title = VELKARIS_TRY(o.optional_string("title"));
  auto on_left = VELKARIS_TRY(o.optional_boolean("show_menu_on_left_click"));
  auto as_template = VELKARIS_TRY(o.optional_boolean("icon_as_template"));
  auto temp_dir = VELKARIS_TRY(temp_dir_of(o, "temp_dir_path"));

  if (id && *id == kClientTrayId) {
    return o.error("id", "the tray icon \"tray\" is the client's own; choose another id");
  }
  // Only an id the page chose is checked; without one, an id is made from the resource number
  // below.
  if (id && find_by_id(call.state, call.window_label(), *id)) {
    return o.error("id", "this window's pages have a tray icon \"" + *id + "\" already");
  }
  // Checked before adding, hence >=: a window that already has kMaxPageTrays icons gets no further
  // one.
  if (trays_of_window(call.state, call.window_label()) >= kMaxPageTrays) {
    return make_error("too many tray icons: a window's pages may have " +
                      std::to_string(kMaxPageTrays) + "; remove one first");
  }
  // This limit counts resources of every kind and of all windows, not just this window's icons.
  if (call.state.resources.size() >= kMaxResources) {
    return make_error("too many resources (" + std::to_string(kMaxResources) +
                      "); release some with resources|close");
  }
  // The number is needed early, for the menu copy and the default id. Since it is only read here,
  // a failure in the menu or the backend call uses up no id.
  const std::uint64_t rid = call.state.next_id;  // taken below once the icon exists
  auto menu = VELKARIS_TRY(menu_of(call, o, "menu", rid));

  PageTray tray;
  // With resource number 7 and no id given, the icon is called "velkaris-tray-7".
  tray.id = id.value_or("velkaris-tray-" + std::to_string(rid));
  tray.shown.icon = std::move(icon);
  tray.shown.tooltip = tooltip;
  tray.shown.title = title;
  tray.shown.menu = std::move(menu.second);
  // Unless the page says otherwise, a left click shows the menu.
  tray.shown.menu_on_left_click = on_left.value_or(true);
  tray.menu = menu.first;
  tray.icon_as_template = as_template.value_or(false);
  tray.temp_dir = temp_dir;
  // Comes before both maps are filled: if the desktop refuses the icon, there is nothing to undo.
  VELKARIS_TRY(call.backend().tray().add_page_icon(rid, tray.shown));
  call.state.take_id();
  // Copied out because the next line moves the tray into the map, after which tray.id can no
  // longer be relied on for the answer.
  const std::string tray_id = tray.id;
  call.state.resources.emplace(rid, std::move(tray));
  // The owner entry must go with the resource entry. Without it find_by_id and trays_of_window
  // would not see the tray, and raise_tray_event would drop its events.
  call.state.resource_windows.emplace(rid, call.window_label());
  return Json{{"rid", rid}, {"id", tray_id}};
}

// These strings are the "type" pages see in the event. The switch has no default, so compilers
// that check enum switches can point out a kind added later; the return after it covers values
// outside the enum.
std::string_view kind_name(TrayIconEvent::Kind kind) {
  switch (kind) {
    case TrayIconEvent::Kind::kClick:
      return "Click";
    case TrayIconEvent::Kind::kEnter:
      return "Enter";
    case TrayIconEvent::Kind::kMove:
      return "Move";
    case TrayIconEvent::Kind::kLeave:
      return "Leave";
  }
  return "Click";
}

// Built like kind_name, with "Left" for a value outside the enum.
std::string_view button_name(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft:
      return "Left";
    case MouseButton::kRight:
      return "Right";
    case MouseButton::kMiddle:
      return "Middle";
  }
  return "Left";
}

}  // namespace

// Turns a backend event into the JSON payload and sends it to the window that owns the tray. Both
// the tray and its owner are looked up by id, and if either is gone the event is dropped without
// an error.
void raise_tray_event(HostState& state, std::uint64_t tray_rid, const TrayIconEvent& event) {
  auto found = state.resources.find(tray_rid);
  const auto* tray =
      found == state.resources.end() ? nullptr : std::get_if<PageTray>(&found->second);
  auto owner = state.resource_windows.find(tray_rid);
  if (tray == nullptr || owner == state.resource_windows.end()) return;  // removed meanwhile
  Json payload{
      {"id", tray->id},
      {"rid", tray_rid},
      {"type", kind_name(event.kind)},
      {"position", position_json(event.position.x, event.position.y)},
      {"rect",
       {{"position", position_json(event.icon_rect.position.x, event.icon_rect.position.y)},
        {"size", size_json(event.icon_rect.size.width, event.icon_rect.size.height)}}},
  };
  // Only clicks have a button; for Enter, Move and Leave the two keys are absent, not null.
  if (event.kind == TrayIconEvent::Kind::kClick) {
    payload["button"] = button_name(event.button);
    payload["button_state"] = event.button_state == MouseButtonState::kDown ? "Down" : "Up";
  }
  // A copy, so that the label stays valid even if the map entry goes away while the event is being
  // sent.
  const std::string window_label = owner->second;
  emit_to_window(state, window_label, kTrayEvent, payload);
}

void add_tray_operations(OperationTable& t) {
  t["tray|new"] = naming_errors("tray|new", new_tray);
  t["tray|get_by_id"] = naming_errors("tray|get_by_id", [](OperationCall& call) -> Result<Json> {
    auto id = VELKARIS_TRY(call.args.string("id"));
    // Not finding the id is no error here: the page gets null, also when the icon belongs to
    // another window.
    auto rid = find_by_id(call.state, call.window_label(), id);
    return rid ? Json(*rid) : Json(nullptr);
  });
  t["tray|remove_by_id"] =
      naming_errors("tray|remove_by_id", [](OperationCall& call) -> Result<Json> {
        auto id = VELKARIS_TRY(call.args.string("id"));
        auto rid = find_by_id(call.state, call.window_label(), id);
        if (!rid) {
          return make_error("no tray icon \"" + id + "\" made by this window's pages" +
                            (id == kClientTrayId ? " (\"tray\" is the client's own)" : ""));
        }
        // The same release that resources|close uses, so either way of removing an icon ends
        // alike.
        release_resource(call.services, call.state, *rid);
        return Json(nullptr);
      });
  t["tray|set_icon"] = naming_errors("tray|set_icon", [](OperationCall& call) {
    return change_tray(call, [&](PageTray& tray, std::uint64_t) -> Result<void> {
      // Calling without "icon" takes the present icon away, since the empty optional replaces it.
      auto icon = VELKARIS_TRY(icon_of(call, call.args, "icon"));
      tray.shown.icon = std::move(icon);
      return success();
    });
  });
  t["tray|set_icon_as_template"] =
      naming_errors("tray|set_icon_as_template", [](OperationCall& call) {
        return change_tray(call, [&](PageTray& tray, std::uint64_t) -> Result<void> {
          auto as_template = VELKARIS_TRY(call.args.boolean("as_template"));
          tray.icon_as_template = as_template;
          return success();
        });
      });
  t["tray|set_menu"] = naming_errors("tray|set_menu", [](OperationCall& call) {
    return change_tray(call, [&](PageTray& tray, std::uint64_t rid) -> Result<void> {
      // The tray's own id is passed so that choices in the new copy report this tray. Without
      // "menu" both fields below become empty and the icon loses its menu.
      auto menu = VELKARIS_TRY(menu_of(call, call.args, "menu", rid));
      tray.menu = menu.first;
      tray.shown.menu = std::move(menu.second);
      return success();
    });
  });
  t["tray|set_show_menu_on_left_click"] =
      naming_errors("tray|set_show_menu_on_left_click", [](OperationCall& call) {
        return change_tray(call, [&](PageTray& tray, std::uint64_t) -> Result<void> {
          auto on_left = VELKARIS_TRY(call.args.boolean("on_left"));
          tray.shown.menu_on_left_click = on_left;
          return success();
        });
      });
  t["tray|set_temp_dir_path"] = naming_errors("tray|set_temp_dir_path", [](OperationCall& call) {
    return change_tray(call, [&](PageTray& tray, std::uint64_t) -> Result<void> {
      // The path is checked as in tray|new; leaving it out clears the stored one.
      auto path = VELKARIS_TRY(temp_dir_of(call.args, "path"));
      tray.temp_dir = path;
      return success();
    });
  });
  t["tray|set_title"] = naming_errors("tray|set_title", [](OperationCall& call) {
    return change_tray(call, [&](PageTray& tray, std::uint64_t) -> Result<void> {
      // A missing title clears the present one. tray|set_tooltip treats its argument likewise.
      auto title = VELKARIS_TRY(call.args.optional_string("title"));
      tray.shown.title = title;
      return success();
    });
  });
  t["tray|set_tooltip"] = naming_errors("tray|set_tooltip", [](OperationCall& call) {
    return change_tray(call, [&](PageTray& tray, std::uint64_t) -> Result<void> {
      auto tooltip = VELKARIS_TRY(call.args.optional_string("tooltip"));
      tray.shown.tooltip = tooltip;
      return success();
    });
  });
  t["tray|set_visible"] = naming_errors("tray|set_visible", [](OperationCall& call) {
    return change_tray(call, [&](PageTray& tray, std::uint64_t) -> Result<void> {
      // Required, unlike the title and the tooltip: there is no "unset" state to fall back to.
      auto visible = VELKARIS_TRY(call.args.boolean("visible"));
      tray.shown.visible = visible;
      return success();
    });
  });
}

}  // namespace velkaris::shell::bridge
