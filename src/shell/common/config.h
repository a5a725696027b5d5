// The build-time description of an application: identity, version, its windows and the words
// the shell shows for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/common/result.h"
#include "shell/common/texts.h"
#include "url/url.h"

namespace velkaris::shell {

// A semantic version ("1.2.5", "2.0.0-rc.1+build.7").
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;

  static Result<Version> parse(std::string_view text);
  std::string to_string() const;
  friend bool operator==(const Version&, const Version&) = default;
};

enum class Theme { kSystem, kLight, kDark };

// How a window is created. Sizes are logical pixels: the shell scales them by the display's
// scale factor.
struct WindowConfig {
  std::string label;
  url::Url url;  // first page of its web view
  std::string title;
  double width = 800;
  double height = 600;
  bool visible = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool focus = true;
  Theme theme = Theme::kSystem;
  bool drag_drop_handled_by_host = true;  // a file drop becomes a window event, not a page drop
  bool zoom_hotkeys = false;              // Ctrl +/-/wheel page zoom
  bool incognito = false;                 // nothing kept after exit when true
  // What a player should not reach in a release build: the page's developer tools (F12,
  // Ctrl+Shift+I, the context menu's Inspect item, webview|toggle_devtools) and the engine's
  // status bar of link addresses.
  bool devtools = false;
};

struct AppConfig {
  std::string product_name;  // the player's name for it: dialog titles, the desktop's lists
  // The program's name: before each line the shell writes to standard error ("<name>: …") and,
  // on Linux, the name the desktop matches windows to the program's desktop entry by.
  std::string program_name;
  std::string package_description;
  Version version;
  std::string identifier;  // names the profile folder
  std::vector<WindowConfig> windows;
  Texts texts;
};

}  // namespace velkaris::shell
