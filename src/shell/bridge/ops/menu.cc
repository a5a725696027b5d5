// The menu family: host-side menus that pages hold by handle, kept as a model, and showing them
// natively: the pop-up over the page, and the answer to the requests for an application or
// window menu bar, which the game window does not take. A shown menu is a copy of the page's
// model at that moment; choices come back by the items' resource ids and reach the pages of the
// menu's window as the event "velkaris://menu". A menu belongs to the window whose page made
// it: other windows' pages cannot use it.
#include <algorithm>
#include <variant>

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

}  // namespace

namespace {

// The menu item `rid` of the window `window_label`; nullptr for anything else.
const MenuNode* owned_menu_node(const HostState& state, std::string_view window_label,
                                std::uint64_t rid) {
  const Resource* found = state.owned(rid, window_label);
  return found == nullptr ? nullptr : std::get_if<MenuNode>(found);
}

// Copies the items of `menu`, counting every entry against the one budget so that a submenu
// listed many times (or inside itself) cannot multiply the copy.
Result<void> copy_items(const HostState& state, std::string_view window_label, const MenuNode& menu,
                        int depth, std::size_t& entries, std::vector<PageMenuEntry>& out) {
  if (depth > kMaxShownMenuDepth) {
    return make_error("the menu nests deeper than " + std::to_string(kMaxShownMenuDepth) +
                      " levels (does a submenu hold itself?)");
  }
  for (std::uint64_t rid : menu.items) {
    const MenuNode* node = owned_menu_node(state, window_label, rid);
    if (node == nullptr) continue;  // released since it was added
    if (++entries > kMaxShownMenuEntries) {
      return make_error("the menu has more than " + std::to_string(kMaxShownMenuEntries) +
                        " entries with its submenus; a shown menu holds at most that many");
    }
    PageMenuEntry entry;
    entry.handle = rid;
    entry.text = node->text;
    entry.enabled = node->enabled;
    if (node->kind == "Check") {
      entry.kind = PageMenuEntry::Kind::kCheck;
      entry.checked = node->checked;
    } else if (node->is_container()) {
      entry.kind = PageMenuEntry::Kind::kSubmenu;
      VELKARIS_TRY(copy_items(state, window_label, *node, depth + 1, entries, entry.items));
    }
    out.push_back(std::move(entry));
  }
  return success();
}

Result<std::optional<PhysicalPosition>> popup_position(OperationCall& call) {
  auto at = VELKARIS_TRY(call.args.optional_object("position"));
  if (!at) return std::optional<PhysicalPosition>();
  const Args position(call.args.command(), &*at);
  auto x = VELKARIS_TRY(position.integer("x"));
  auto y = VELKARIS_TRY(position.integer("y"));
  constexpr std::int64_t kLimit = 1 << 20;  // far beyond any screen; keeps the sums in range
  if (x < -kLimit || x > kLimit || y < -kLimit || y > kLimit) {
    return call.args.error("position", "the position lies beyond any screen");
  }
  return std::optional<PhysicalPosition>(
      PhysicalPosition{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
}

// The game window keeps all of its area for the game: a menu bar would take its height from the
// page (whose size the game sets for its login and its play), stay on screen in full screen and
// move every position the page measures. Pages that want a menu pop one up.
Result<Json> no_menu_bar(OperationCall& call) {
  auto rid = VELKARIS_TRY(rid_of(call));
  const MenuNode* menu = owned_menu_node(call.state, call.window_label(), rid);
  if (menu == nullptr || menu->kind != "Menu") {
    return make_error("no menu with resource id " + std::to_string(rid));
  }
  return not_supported("a menu bar in the game window");
}

}  // namespace

Result<PageMenu> page_menu_copy(const HostState& state, std::string_view window_label,
                                std::uint64_t menu_rid, std::uint64_t source) {
  const MenuNode* menu = owned_menu_node(state, window_label, menu_rid);
  if (menu == nullptr || !menu->is_container()) {
    return make_error("no menu with resource id " + std::to_string(menu_rid));
  }
  PageMenu copy;
  copy.source = source;
  std::size_t entries = 0;
  VELKARIS_TRY(copy_items(state, window_label, *menu, 1, entries, copy.items));
  return copy;
}

void raise_menu_choice(HostState& state, const PageMenuChoice& choice) {
  auto owner = state.resource_windows.find(choice.item);
  if (owner == state.resource_windows.end()) return;  // released while its menu was open
  const std::string window_label = owner->second;
  auto found = state.resources.find(choice.item);
  MenuNode* item = found == state.resources.end() ? nullptr : std::get_if<MenuNode>(&found->second);
  if (item == nullptr) return;
  Json payload{{"id", item->id}, {"rid", choice.item}};
  if (item->kind == "Check") {
    // The native menu has flipped its tick; the model follows, as the page sees it.
    item->checked = !item->checked;
    payload["checked"] = item->checked;
  }
  auto source = state.resources.find(choice.source);
  if (source != state.resources.end()) {
    if (const auto* tray = std::get_if<PageTray>(&source->second)) payload["tray"] = tray->id;
  }
  emit_to_window(state, window_label, kMenuEvent, payload);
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

  // Shown natively: the pop-up, and no menu bar.
  t["menu|popup"] = naming_errors("menu|popup", [](OperationCall& call) -> Result<Json> {
    auto rid = VELKARIS_TRY(rid_of(call));
    auto position = VELKARIS_TRY(popup_position(call));
    auto menu = VELKARIS_TRY(page_menu_copy(call.state, call.window_label(), rid, rid));
    if (menu.items.empty()) return make_error("the menu has no items to show");
    BackendWindow* window = VELKARIS_TRY(call.window());
    VELKARIS_TRY(window->popup_menu(menu, position));
    return Json(nullptr);
  });
  t["menu|set_as_app_menu"] = naming_errors("menu|set_as_app_menu", no_menu_bar);
  t["menu|set_as_window_menu"] = naming_errors("menu|set_as_window_menu", no_menu_bar);
}

}  // namespace velkaris::shell::bridge
