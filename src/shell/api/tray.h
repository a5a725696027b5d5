// Native menus and the tray icon.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/api/app.h"

namespace velkaris::shell {

class MenuItem {
 public:
  // `accelerator` is a textual hotkey shown beside the label; nothing when empty.
  static Result<MenuItem> create(const App& app, std::string_view id, std::string_view label,
                                 bool enabled, std::optional<std::string> accelerator);
  const std::string& id() const { return id_; }

 private:
  friend class CheckMenuItem;
  friend class Menu;
  MenuItem(std::shared_ptr<Runtime> runtime, std::uint64_t handle, std::string id)
      : runtime_(std::move(runtime)), handle_(handle), id_(std::move(id)) {}
  std::shared_ptr<Runtime> runtime_;
  std::uint64_t handle_;
  std::string id_;
};

// A menu item with a tick, which the menu flips by itself each time the item is chosen, before
// the menu event is delivered.
class CheckMenuItem {
 public:
  static Result<CheckMenuItem> create(const App& app, std::string_view id, std::string_view label,
                                      bool enabled, bool checked,
                                      std::optional<std::string> accelerator);
  const std::string& id() const { return item_.id(); }
  // The item as a member of a menu.
  const MenuItem& item() const { return item_; }

 private:
  explicit CheckMenuItem(MenuItem item) : item_(std::move(item)) {}
  MenuItem item_;
};

class Menu {
 public:
  // A menu of `items` in display order, without separators.
  static Result<Menu> with_items(const App& app, const std::vector<MenuItem>& items);

 private:
  friend class TrayIconBuilder;
  Menu(std::shared_ptr<Runtime> runtime, std::uint64_t handle)
      : runtime_(std::move(runtime)), handle_(handle) {}
  std::shared_ptr<Runtime> runtime_;
  std::uint64_t handle_;
};

class TrayIcon {
 public:
  const std::string& id() const { return id_; }
  App app() const { return App(runtime_); }
  // Whether the icon is on the screen: without a tray host there is nothing to click.
  bool is_shown() const;

 private:
  friend class TrayIconBuilder;
  friend struct Handles;
  friend class App;
  TrayIcon(std::shared_ptr<Runtime> runtime, std::string id)
      : runtime_(std::move(runtime)), id_(std::move(id)) {}
  std::shared_ptr<Runtime> runtime_;
  std::string id_;
};

// The description of a tray icon, built up and then created with build().
class TrayIconBuilder {
 public:
  explicit TrayIconBuilder(std::string id) { description_.id = std::move(id); }

  TrayIconBuilder& tooltip(std::string text);
  // Takes a copy of `picture` as the icon's picture. A picture the tray cannot show (empty, or
  // its pixel data not width * height * 4 bytes) is refused and the description keeps none.
  Result<void> set_icon(const Image& picture);
  TrayIconBuilder& menu(const Menu& menu);
  TrayIconBuilder& menu_on_left_click(bool enabled);
  TrayIconBuilder& on_menu_event(MenuEventHandler handler);
  TrayIconBuilder& on_tray_icon_event(TrayIconEventHandler handler);

  // Creates the icon; the application keeps it (and its menu and handlers) until it exits.
  Result<TrayIcon> build(const App& app);

  struct Description {
    std::string id;
    std::optional<std::string> tooltip;
    std::optional<Image> icon;
    std::optional<std::uint64_t> menu;  // a menu handle
    bool menu_on_left_click = true;
    MenuEventHandler menu_handler;
    TrayIconEventHandler icon_handler;
  };

 private:
  Description description_;
};

}  // namespace velkaris::shell
