// Host-side menus that pages hold by handle, and the release of every resource (images are
// made in ops_images.cc, tray icons in ops_tray.cc). Menus are kept as a model here;
// ops_menu_show.cc shows them. A resource belongs to the window whose page made it: other
// windows' pages cannot use it.
#include <algorithm>

#include "shell/backend/backend.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/bridge/resource_handles.h"
#include "shell/common/message.h"

namespace velkaris::shell::bridge {
namespace {

Result<MenuNode*> menu_item(OperationCall& call) {
  auto rid = VELKARIS_TRY(rid_of(call));
  return resource<MenuNode>(call, rid, "menu item");
}

Result<MenuNode*> container(OperationCall& call) {
  auto node = VELKARIS_TRY(menu_item(call));
  if (!node->is_container()) return make_error("the resource is not a menu or submenu");
  return node;
}

// The items to add to a menu: existing menu items, and no menu inside itself.
Result<std::vector<std::uint64_t>> items_of(OperationCall& call, std::uint64_t parent) {
  auto list = VELKARIS_TRY(call.args.array("items"));
  std::vector<std::uint64_t> items;
  for (const Json& entry : list) {
    if (!entry.is_number_integer() || entry.get<std::int64_t>() <= 0) {
      return call.args.error("items",
                             "invalid type: " + describe_value(entry) + ", expected a resource id");
    }
    const auto rid = static_cast<std::uint64_t>(entry.get<std::int64_t>());
    auto node = VELKARIS_TRY(resource<MenuNode>(call, rid, "menu item"));
    if (rid == parent || node->kind == "Menu") {
      return call.args.error("items", "a menu cannot hold itself or a top-level menu");
    }
    items.push_back(rid);
  }
  if (items.size() > kMaxMenuItems) {
    return call.args.error("items",
                           "a menu holds at most " + std::to_string(kMaxMenuItems) + " items");
  }
  return items;
}

Json item_json(OperationCall& call, std::uint64_t rid) {
  auto it = call.state.resources.find(rid);
  const MenuNode* node =
      it == call.state.resources.end() ? nullptr : std::get_if<MenuNode>(&it->second);
  if (!node) return Json(nullptr);
  return Json{{"rid", rid}, {"kind", node->kind}, {"id", node->id}};
}

Result<std::optional<std::uint64_t>> find_by_id(OperationCall& call, const MenuNode& menu,
                                                const std::string& id, int depth) {
  if (depth > 32) return std::optional<std::uint64_t>();
  for (std::uint64_t rid : menu.items) {
    auto it = call.state.resources.find(rid);
    const MenuNode* node =
        it == call.state.resources.end() ? nullptr : std::get_if<MenuNode>(&it->second);
    if (!node) continue;
    if (node->id == id) return std::optional<std::uint64_t>(rid);
    if (node->is_container()) {
      auto found = VELKARIS_TRY(find_by_id(call, *node, id, depth + 1));
      if (found) return found;
    }
  }
  return std::optional<std::uint64_t>();
}

void add_menu_operations(OperationTable& t) {
  t["menu|new"] = [](OperationCall& call) -> Result<Json> {
    auto kind = VELKARIS_TRY(call.args.string("kind"));
    static constexpr std::string_view kKinds[] = {"Menu",  "Submenu",    "MenuItem",
                                                  "Check", "Predefined", "Icon"};
    if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds)) {
      return call.args.error("kind", "unknown variant `" + kind + "`");
    }
    auto options = VELKARIS_TRY(call.args.optional_object("options"));
    const Json empty = Json::object();
    const Args o(call.args.command(), options ? &*options : &empty);
    MenuNode node;
    node.kind = kind;
    auto id = VELKARIS_TRY(o.optional_string("id"));
    auto text = VELKARIS_TRY(o.optional_string("text"));
    auto enabled = VELKARIS_TRY(o.optional_boolean("enabled"));
    auto checked = VELKARIS_TRY(o.optional_boolean("checked"));
    auto accelerator = VELKARIS_TRY(o.optional_string("accelerator"));
    const std::uint64_t own = call.state.next_id;
    if (o.has("items")) {
      OperationCall inner{call.services, call.state, call.call, o, call.answer};
      auto items = VELKARIS_TRY(items_of(inner, own));
      if (!node.is_container()) return o.error("items", "only menus and submenus hold items");
      node.items = std::move(items);
    }
    node.id = id.value_or("velkaris-menu-" + std::to_string(own));
    node.text = text.value_or("");
    node.enabled = enabled.value_or(true);
    node.checked = checked.value_or(false);
    node.accelerator = accelerator;
    const std::string node_id = node.id;
    auto rid = VELKARIS_TRY(add_resource(call, std::move(node)));
    return Json{{"rid", rid}, {"id", node_id}};
  };
  t["menu|create_default"] = [](OperationCall& call) -> Result<Json> {
    MenuNode menu{"Menu", "velkaris-default-menu", "", true, false, std::nullopt, std::nullopt, {}};
    for (const char* title : {"File", "Edit", "View", "Window", "Help"}) {
      MenuNode submenu{"Submenu", title, title, true, false, std::nullopt, std::nullopt, {}};
      auto rid = VELKARIS_TRY(add_resource(call, std::move(submenu)));
      menu.items.push_back(rid);
    }
    auto rid = VELKARIS_TRY(add_resource(call, std::move(menu)));
    return Json{{"rid", rid}, {"id", "velkaris-default-menu"}};
  };
  t["menu|get"] = [](OperationCall& call) -> Result<Json> {
    auto menu = VELKARIS_TRY(container(call));
    auto id = VELKARIS_TRY(call.args.string("id"));
    auto found = VELKARIS_TRY(find_by_id(call, *menu, id, 0));
    return found ? item_json(call, *found) : Json(nullptr);
  };
  auto add_items = [](OperationCall& call, std::optional<std::int64_t> position) -> Result<Json> {
    auto rid = VELKARIS_TRY(rid_of(call));
    auto menu = VELKARIS_TRY(container(call));
    auto items = VELKARIS_TRY(items_of(call, rid));
    std::vector<std::uint64_t>& list = menu->items;
    if (list.size() + items.size() > kMaxMenuItems) {
      return call.args.error("items",
                             "a menu holds at most " + std::to_string(kMaxMenuItems) + " items");
    }
    const auto at = static_cast<std::size_t>(
        std::clamp<std::int64_t>(position.value_or(static_cast<std::int64_t>(list.size())), 0,
                                 static_cast<std::int64_t>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), items.begin(), items.end());
    return Json(nullptr);
  };
  t["menu|append"] = [add_items](OperationCall& call) { return add_items(call, std::nullopt); };
  t["menu|prepend"] = [add_items](OperationCall& call) { return add_items(call, 0); };
  t["menu|insert"] = [add_items](OperationCall& call) -> Result<Json> {
    auto position = VELKARIS_TRY(call.args.integer("position"));
    return add_items(call, position);
  };
  t["menu|remove"] = [](OperationCall& call) -> Result<Json> {
    auto menu = VELKARIS_TRY(container(call));
    auto item = VELKARIS_TRY(rid_of(call, "item"));
    auto& list = menu->items;
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return make_error("the item is not in the menu");
    list.erase(it);
    return Json(nullptr);
  };
  t["menu|remove_at"] = [](OperationCall& call) -> Result<Json> {
    auto menu = VELKARIS_TRY(container(call));
    auto position = VELKARIS_TRY(call.args.integer("position"));
    auto& list = menu->items;
    if (position < 0 || static_cast<std::size_t>(position) >= list.size()) return Json(nullptr);
    const std::uint64_t removed = list[static_cast<std::size_t>(position)];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    return item_json(call, removed);
  };
  t["menu|items"] = [](OperationCall& call) -> Result<Json> {
    auto menu = VELKARIS_TRY(container(call));
    Json list = Json::array();
    for (std::uint64_t rid : menu->items) list.push_back(item_json(call, rid));
    return list;
  };
  t["menu|text"] = [](OperationCall& call) -> Result<Json> {
    auto node = VELKARIS_TRY(menu_item(call));
    return Json(node->text);
  };
  t["menu|set_text"] = [](OperationCall& call) -> Result<Json> {
    auto node = VELKARIS_TRY(menu_item(call));
    auto text = VELKARIS_TRY(call.args.string("text"));
    node->text = text;
    return Json(nullptr);
  };
  t["menu|is_enabled"] = [](OperationCall& call) -> Result<Json> {
    auto node = VELKARIS_TRY(menu_item(call));
    return Json(node->enabled);
  };
  t["menu|set_enabled"] = [](OperationCall& call) -> Result<Json> {
    auto node = VELKARIS_TRY(menu_item(call));
    auto enabled = VELKARIS_TRY(call.args.boolean("enabled"));
    node->enabled = enabled;
    return Json(nullptr);
  };
  t["menu|is_checked"] = [](OperationCall& call) -> Result<Json> {
    auto node = VELKARIS_TRY(menu_item(call));
    return Json(node->checked);
  };
  t["menu|set_checked"] = [](OperationCall& call) -> Result<Json> {
    auto node = VELKARIS_TRY(menu_item(call));
    auto checked = VELKARIS_TRY(call.args.boolean("checked"));
    if (node->kind != "Check") return make_error("only check items can be checked");
    node->checked = checked;
    return Json(nullptr);
  };
  t["menu|set_accelerator"] = [](OperationCall& call) -> Result<Json> {
    auto node = VELKARIS_TRY(menu_item(call));
    auto accelerator = VELKARIS_TRY(call.args.optional_string("accelerator"));
    node->accelerator = accelerator;
    return Json(nullptr);
  };
  t["menu|set_icon"] = [](OperationCall& call) -> Result<Json> {
    auto node = VELKARIS_TRY(menu_item(call));
    auto icon = VELKARIS_TRY(call.args.optional_integer("icon"));
    if (icon) {
      VELKARIS_TRY(resource<Image>(call, static_cast<std::uint64_t>(*icon), "image"));
      node->icon = static_cast<std::uint64_t>(*icon);
    } else {
      node->icon.reset();
    }
    return Json(nullptr);
  };
  // Help and window-list menus exist on macOS only; elsewhere setting them has no effect.
  for (const char* name : {"menu|set_as_help_menu", "menu|set_as_window_list_menu"}) {
    t[name] = [](OperationCall& call) -> Result<Json> {
      VELKARIS_TRY(container(call));
      return Json(nullptr);
    };
  }
}

}  // namespace

void add_resource_operations(OperationTable& t) {
  add_menu_operations(t);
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
