// What the host operations keep between calls: event listeners, notifications, the resources
// pages hold by handle (each belonging to the window whose page made it), and the files the
// player picked. Touched on the event-loop thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/common/bridge_call.h"
#include "shell/common/geometry.h"
#include "shell/common/operation_types.h"
#include "shell/common/shortcut.h"

namespace velkaris::shell::bridge {

struct EventListener {
  std::uint64_t id = 0;
  std::string event;
  std::string window_label;
  std::string webview_label;
  std::weak_ptr<FrameChannel> frame;
};

struct ActiveNotification {
  std::uint32_t id = 0;
  std::string title;
  std::string body;
  std::optional<std::string> action_type_id;
  // The document that showed it: the only one told what becomes of it.
  std::weak_ptr<FrameChannel> frame;
};

// A document's listener for what becomes of its notifications ("actionPerformed", "closed").
struct NotificationListener {
  std::string event;
  std::weak_ptr<FrameChannel> frame;
};

struct MenuNode {
  std::string kind;  // "Menu", "Submenu", "MenuItem", "Check", "Predefined", "Icon"
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;
  std::optional<std::uint64_t> icon;  // an image resource
  std::vector<std::uint64_t> items;   // menus and submenus: their items' resource ids

  bool is_container() const { return kind == "Menu" || kind == "Submenu"; }
};

// A tray icon a page made. The backend shows `shown`; `menu` is the page's menu resource whose
// copy `shown.menu` holds.
struct PageTray {
  std::string id;
  PageTraySpec shown;
  std::optional<std::uint64_t> menu;
  bool icon_as_template = false;  // kept for the page to read back; macOS alone draws templates
  std::optional<std::string> temp_dir;
};

using Resource = std::variant<Image, MenuNode, PageTray>;

// A hotkey a page registered. Its presses and releases go to the document that registered it,
// while that document is its frame's current one; once it is not, the next page to register
// the hotkey takes it over.
struct PageHotkey {
  Shortcut shortcut;
  std::weak_ptr<FrameChannel> owner;

  bool owner_shown() const {
    const std::shared_ptr<FrameChannel> frame = owner.lock();
    return frame && frame->current();
  }
};

// Bounds on what pages can make the host keep.
inline constexpr std::size_t kMaxListeners = 10000;
inline constexpr std::size_t kMaxResources = 10000;
inline constexpr std::size_t kMaxActionTypes = 1000;
inline constexpr std::size_t kMaxActionsPerType = 8;
inline constexpr std::size_t kMaxActionTextBytes = 256;  // an action's or a type's id, a label
// The bounds on images are in image_limits.h.
// A menu or submenu holds at most this many items; a menu shown natively (with its submenus)
// at most kMaxShownMenuEntries entries, kMaxShownMenuDepth levels deep.
inline constexpr std::size_t kMaxMenuItems = 1000;
inline constexpr std::size_t kMaxShownMenuEntries = 1000;
inline constexpr int kMaxShownMenuDepth = 8;
// Tray icons the pages of one window may have at a time.
inline constexpr std::size_t kMaxPageTrays = 8;

struct HostState {
  std::uint64_t next_id = 1;
  std::uint64_t take_id() { return next_id++; }

  std::vector<EventListener> listeners;
  std::map<std::uint32_t, ActiveNotification> notifications;
  std::map<std::string, nlohmann::json> notification_channels;
  // By type id: the buttons a notification of that type shows.
  std::map<std::string, std::vector<NotificationAction>> notification_action_types;
  std::map<std::uint64_t, NotificationListener> notification_listeners;
  std::map<std::uint64_t, Resource> resources;
  // Files the player chose in open dialogs during this run (lexically normal UTF-8): pages may
  // read them as images.
  std::set<std::string> picked_files;
  std::map<std::uint64_t, std::string> resource_windows;  // the window each resource belongs to
  std::vector<PageHotkey> page_hotkeys;

  PageHotkey* page_hotkey(const Shortcut& shortcut) {
    for (PageHotkey& hotkey : page_hotkeys) {
      if (hotkey.shortcut == shortcut) return &hotkey;
    }
    return nullptr;
  }

  // The resource `rid` of the window `window_label`; nullptr for an unknown id or one of
  // another window, which a page must neither use nor learn about.
  Resource* owned(std::uint64_t rid, std::string_view window_label) {
    return const_cast<Resource*>(std::as_const(*this).owned(rid, window_label));
  }
  const Resource* owned(std::uint64_t rid, std::string_view window_label) const {
    auto owner = resource_windows.find(rid);
    if (owner == resource_windows.end() || owner->second != window_label) return nullptr;
    auto found = resources.find(rid);
    return found == resources.end() ? nullptr : &found->second;
  }
};

}  // namespace velkaris::shell::bridge
