// Showing a page's menus natively: the pop-up over the page, and the answer to the requests for
// an application or window menu bar, which the game window does not take. A shown menu is a
// copy of the page's model at that moment; choices come back by the items' resource ids and
// reach the pages of the menu's window as the event "velkaris://menu".
#include <variant>

#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/bridge/resource_handles.h"

namespace velkaris::shell::bridge {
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

void add_menu_show_operations(OperationTable& t) {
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
