// What the host operations keep between calls: event listeners, notifications, the resources
// pages hold by handle, and the files the player picked. Touched on the event-loop thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "shell/bridge/call.h"
#include "shell/geometry.h"
#include "shell/operation_types.h"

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
};

using Resource = std::variant<Image, MenuNode>;

// Bounds on what pages can make the host keep.
inline constexpr std::size_t kMaxListeners = 10000;
inline constexpr std::size_t kMaxResources = 10000;
inline constexpr std::size_t kMaxActionTypes = 1000;
inline constexpr std::size_t kMaxActionsPerType = 8;
inline constexpr std::size_t kMaxActionTextBytes = 256;  // an action's or a type's id, a label
// The bounds on images are in image_limits.h.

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
  // Files the player chose in open dialogs during this run (lexically normal): pages may
  // read them as images.
  std::set<std::filesystem::path> picked_files;
};

}  // namespace velkaris::shell::bridge
