// Menus and the notification-area (tray) icon: Shell_NotifyIconW with version 4 callbacks,
// owned by a hidden top-level window of its own so that it hears Explorer's TaskbarCreated
// broadcast and puts the icon back after Explorer restarts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend/backend.h"

namespace velkaris::shell::win32 {

class Tray final : public BackendTray {
 public:
  explicit Tray(EventSink& sink);
  ~Tray() override;
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  Result<std::uint64_t> create_menu_item(const MenuItemSpec& spec) override;
  Result<std::uint64_t> create_menu(const std::vector<std::uint64_t>& items) override;
  // One icon per application. A refused icon is an error, but the icon is kept and offered
  // again when Explorer restarts.
  Result<void> create_icon(const TraySpec& spec) override;
  bool icon_shown(std::string_view id) const override;

  // Pages' icons: more icons of the same window under ids of their own, reported apart from
  // the application's icon. Clicks (no enter, move or leave) and their menus' choices.
  Result<void> add_page_icon(std::uint64_t tray, const PageTraySpec& spec) override;
  Result<void> update_page_icon(std::uint64_t tray, const PageTraySpec& spec) override;
  void remove_page_icon(std::uint64_t tray) override;
  Result<Rect> page_icon_rect(std::uint64_t tray) override;

  // A notification shown as the icon's balloon (Windows 10 and later turn it into a toast).
  // One at a time: a new one replaces the one shown, which is reported closed. Ids count from
  // 1. A click on it is reported as its action "default" (balloons have no buttons), its time
  // running out or the player closing it as closed.
  Result<std::uint32_t> show_balloon(const std::string& title, const std::string& text);
  // Takes the balloon down if it is still the one shown; otherwise there is nothing to do.
  // Nothing is reported: the caller took it away.
  Result<void> hide_balloon(std::uint32_t id);

 private:
  struct Item {
    MenuItemSpec spec;
  };
  struct Icon {
    TraySpec spec;
    HICON picture = nullptr;
    HMENU menu = nullptr;
    bool hovering = false;
    bool shown = false;  // the notification area took it
    // The notification area's word that follows a mouse click (a menu after a right click, a
    // selection after a left one) is still to come: see on_icon_message().
    bool menu_follows_right_click = false;
    bool selection_follows_left_click = false;
  };

  struct PageIcon {
    PageTraySpec spec;
    UINT id = 0;  // the icon's id within the tray window
    HICON picture = nullptr;
    bool added = false;  // the notification area has it
  };

  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool add_icon();
  void on_icon_message(UINT event, POINT at);
  void click(MouseButton button, MouseButtonState state, POINT at);
  void send(TrayIconEvent event, POINT at);
  // The balloon shown ends; reported as closed for `reason`.
  void end_balloon(NotificationEvent::CloseReason reason);
  void pop_up_menu(POINT at);
  void check_hover();
  Rect icon_rect() const;
  Rect icon_rect(UINT id) const;
  // Puts `icon` in the notification area, or takes it out, as its spec says.
  bool show_page_icon(PageIcon& icon, bool modify);
  void on_page_icon_message(std::uint64_t tray, UINT event, POINT at);

  EventSink& sink_;
  HWND hwnd_ = nullptr;
  UINT taskbar_created_ = 0;
  std::map<std::uint64_t, Item> items_;
  std::map<std::uint64_t, HMENU> menus_;
  std::uint64_t next_handle_ = 1;
  std::optional<Icon> icon_;
  std::uint32_t last_balloon_ = 0;
  std::uint32_t open_balloon_ = 0;  // the balloon on the screen, 0 for none
  std::map<std::uint64_t, PageIcon> page_icons_;
  UINT next_page_icon_id_ = 100;
};

}  // namespace velkaris::shell::win32
