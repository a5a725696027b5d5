#include "client/page_load.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "client/fault_points.h"
#include "client/flags.h"
#include "client/game_window.h"
#include "shell/common/fatal.h"
#include "url/form_urlencoded.h"
#include "url/url.h"

namespace velkaris::client {
namespace {

// Gives a freshly loaded game page a moment before the window around it changes.
constexpr std::chrono::seconds kGamePagePause{1};

// The raw query as written; an address without a query, or one that does not parse, has none.
std::string raw_query(std::string_view address) {
  const auto parsed = url::Url::parse(address);
  if (!parsed) return {};
  const auto query = parsed->raw_query();
  return query ? std::string(*query) : std::string();
}

std::string remove_char(std::string_view text, char removed) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (c != removed) kept += c;
  }
  return kept;
}

// Fills the two placeholders of the title template from the template's own text, so that a
// "{}" inside the server name or the old title is never taken for a placeholder.
std::string game_title(std::string_view server, std::string_view previous_title) {
  constexpr std::string_view kPlaceholder = "{}";
  const auto first = kTitleTemplate.find(kPlaceholder);
  const auto second = kTitleTemplate.find(kPlaceholder, first + kPlaceholder.size());
  std::string title(kTitleTemplate.substr(0, first));
  title += server;
  title += kTitleTemplate.substr(first + kPlaceholder.size(), second - first - kPlaceholder.size());
  title += previous_title;
  title += kTitleTemplate.substr(second + kPlaceholder.size());
  return title;
}

std::optional<std::string> server_name(std::string_view query) {
  for (const auto& [name, value] : url::parse_form_urlencoded(query)) {
    if (name == kServerKey) return remove_char(value, kRemovedServerChar);
  }
  return std::nullopt;
}

void show_server_in_title(const shell::Window& window, std::string_view query) {
  const auto server = server_name(query);
  if (!server) return;
  const auto title = window.title();
  if (!title) shell::fatal(fault::kTitleReadFailed, title.error().message);
  const auto set = window.set_title(game_title(*server, *title));
  if (!set) shell::fatal(fault::kTitleSetFailed, set.error().message);
}

void register_hotkeys(const shell::App& app) {
  const std::vector<std::string> hotkeys(kHotkeys.begin(), kHotkeys.end());
  const auto registered = app.add_global_shortcuts(hotkeys, on_hotkey);
  if (!registered) app.write_stderr(registered.error().message + "\n");
}

void enter_game_page(const shell::Window& window, std::string_view query) {
  const auto app = window.app();
  app.sleep(kGamePagePause);

  // Repeated on every game page, so a window the player restored is enlarged again.
  if (const auto r = window.set_maximizable(true); !r) {
    shell::fatal(fault::kMaximizableFailed, r.error().message);
  }
  if (const auto r = window.maximize(); !r) shell::fatal(fault::kMaximizeFailed, r.error().message);
  if (const auto r = window.set_resizable(true); !r) {
    shell::fatal(fault::kResizableFailed, r.error().message);
  }

  if (flags::game_page_seen()) return;
  show_server_in_title(window, query);
  register_hotkeys(app);
  // Set even after a failed registration: retrying on every page would only repeat the error.
  flags::set_game_page_seen();
}

void toggle_boss_key(const shell::App& app) {
  const auto window = app.window(kGameWindowLabel);
  if (!window) shell::fatal(fault::kBossKeyNoGameWindow);
  const auto visible = window->is_visible();
  if (visible && *visible) {
    if (const auto r = window->hide(); !r)
      shell::fatal(fault::kBossKeyHideFailed, r.error().message);
    return;
  }
  // Shown first: the foreground request does nothing for a hidden window.
  if (const auto r = window->show(); !r) shell::fatal(fault::kBossKeyShowFailed, r.error().message);
  if (const auto r = window->set_foreground(); !r) {
    shell::fatal(fault::kBossKeyForegroundFailed, r.error().message);
  }
}

}  // namespace

void page_load(const shell::WebView& webview, const shell::PageLoadEvent& event) {
  const auto window = webview.window();
  const auto query = raw_query(event.url);

  if (query.find(kClientMarker) == std::string::npos) {
    if (const auto r = webview.eval(kContextMenuScript); !r) {
      shell::fatal(fault::kContextMenuScriptFailed, r.error().message);
    }
    return;
  }
  enter_game_page(window, query);
}

void on_hotkey(const shell::App& app, const shell::Shortcut& shortcut, shell::ShortcutState state) {
  if (state == shell::ShortcutState::kReleased) return;

  const auto window = app.window(kGameWindowLabel);
  if (!window) shell::fatal(fault::kHotkeyNoGameWindow);
  // Full screen belongs to the game window only, which is maximizable from the first game page.
  const bool maximizable = window->is_maximizable().value_or(false);
  const bool fullscreen = window->is_fullscreen().value_or(false);

  if (shortcut.key == shell::Key::kF11 && maximizable) {
    if (const auto r = window->set_fullscreen(!fullscreen); !r) {
      shell::fatal(fault::kToggleFullscreenFailed, r.error().message);
    }
  } else if (shortcut.key == shell::Key::kEscape && maximizable) {
    if (const auto r = window->set_fullscreen(false); !r) {
      shell::fatal(fault::kLeaveFullscreenFailed, r.error().message);
    }
  } else if (shortcut.key == shell::Key::kA && shortcut.modifiers == shell::Modifier::kAlt) {
    toggle_boss_key(app);
  }
}

}  // namespace velkaris::client
