#include "client/tray.h"

#include <optional>
#include <string>
#include <vector>

#include "client/fault_points.h"
#include "client/flags.h"
#include "client/game_window.h"
#include "client/site.h"
#include "shell/common/dialog.h"
#include "shell/common/fatal.h"
#include "shell/common/native.h"

namespace velkaris::client {
namespace {

shell::Result<shell::MenuItem> make_item(const shell::App& app, const TrayItem& item) {
  return shell::MenuItem::create(app, item.id, item.label, /*enabled=*/true, std::nullopt);
}

// Builds the menu; the items are made in a different order from the one they are shown in.
shell::Result<shell::Menu> make_menu(const shell::App& app) {
  const shell::MenuItem full_screen = VELKARIS_TRY(make_item(app, kFullScreenItem));
  const shell::CheckMenuItem mute = VELKARIS_TRY(shell::CheckMenuItem::create(
      app, kMuteItem.id, kMuteItem.label, /*enabled=*/true, /*checked=*/false, std::nullopt));
  const shell::MenuItem refresh = VELKARIS_TRY(make_item(app, kRefreshItem));
  const shell::MenuItem official_website = VELKARIS_TRY(make_item(app, kOfficialWebsiteItem));
  const shell::MenuItem contact_us = VELKARIS_TRY(make_item(app, kContactUsItem));
  const shell::MenuItem help = VELKARIS_TRY(make_item(app, kHelpItem));
  const shell::MenuItem quit = VELKARIS_TRY(make_item(app, kQuitItem));

  return shell::Menu::with_items(
      app, {official_website, contact_us, full_screen, mute.item(), refresh, help, quit});
}

void open_in_browser(const shell::App& app, std::string_view address,
                     const shell::FaultPoint& on_failure) {
  if (const auto r = app.open_in_browser(address); !r) {
    shell::fatal(on_failure, r.error().message);
  }
}

void enter_full_screen(const shell::App& app) {
  const auto window = app.window(kGameWindowLabel);
  if (!window) shell::fatal(fault::kFullScreenNoGameWindow);
  // The login window is not maximizable: full screen waits for the game page, as F11 does.
  if (!window->is_maximizable().value_or(false)) return;
  if (const auto r = window->set_fullscreen(true); !r) {
    shell::fatal(fault::kFullScreenFailed, r.error().message);
  }
}

// The page reloads itself through the script; where it could not (the shell's page for a load
// that failed, a page that has hung), the shell loads its address anew.
void refresh(const shell::App& app) {
  const auto window = app.window(kGameWindowLabel);
  if (!window) shell::fatal(fault::kRefreshNoGameWindow);
  if (const auto r = window->webview().reload(kReloadScript); !r) {
    shell::fatal(fault::kReloadScriptFailed, r.error().message);
  }
}

// The engine mutes the whole web view, so the page neither notices nor undoes it on reload.
void mute_web_view(shell::NativeWebView& native) {
  const bool was_muted = flags::flip_mute();
  const auto core_view = native.core_view();
  if (!core_view) shell::fatal(fault::kMuteNoCoreView, core_view.error().message);
  const auto audio = (*core_view)->audio();
  if (!audio) shell::fatal(fault::kMuteNoAudio, audio.error().message);
  if (*audio == nullptr) shell::fatal(fault::kMuteNoAudio);
  (void)(*audio)->set_muted(!was_muted);
}

void toggle_mute(const shell::App& app) {
  const auto window = app.window(kGameWindowLabel);
  if (!window) shell::fatal(fault::kMuteNoGameWindow);
  // When the engine cannot be reached the tick has flipped but the flag has not; nothing to do.
  (void)window->webview().with_native(mute_web_view);
}

// The help dialog waits on a worker thread so that the game, the tray and the hotkeys keep
// working while it is open.
void show_help(const shell::App& app) {
  app.spawn_task([app] {
    const auto answer = app.message_dialog(shell::MessageDialog{
        .title = std::string(kHelpTitle),
        .text = std::string(kHelpText),
        .icon = shell::DialogIcon::kInfo,
        .ok_label = std::nullopt,  // the system's one OK button
        .cancel_label = std::nullopt,
    });
    if (!answer) app.write_stderr(answer.error().message + "\n");
  });
}

}  // namespace

shell::Result<void> build_tray(const shell::App& app) {
  const shell::Menu menu = VELKARIS_TRY(make_menu(app));

  shell::TrayIconBuilder tray{std::string(kTrayId)};
  tray.tooltip(app.package_description());
  const auto icon = app.default_window_icon();
  if (!icon) shell::fatal(fault::kNoDefaultWindowIcon);
  // A picture the tray cannot show leaves the icon without one; the tray still works.
  (void)tray.set_icon(*icon);
  tray.menu(menu).menu_on_left_click(false);
  tray.on_menu_event(on_menu_event).on_tray_icon_event(on_tray_icon_event);

  // A tray the system refuses is not worth stopping the game for: it runs on without one.
  (void)tray.build(app);
  return shell::success();
}

void on_menu_event(const shell::App& app, const shell::MenuEvent& event) {
  const std::string_view id = event.id;
  if (id == kOfficialWebsiteItem.id) {
    open_in_browser(app, official_site_address(app), fault::kOfficialSiteLaunchFailed);
  } else if (id == kContactUsItem.id) {
    open_in_browser(app, site::kServiceUrl, fault::kServiceLaunchFailed);
  } else if (id == kFullScreenItem.id) {
    enter_full_screen(app);
  } else if (id == kMuteItem.id) {
    toggle_mute(app);
  } else if (id == kRefreshItem.id) {
    refresh(app);
  } else if (id == kHelpItem.id) {
    show_help(app);
  } else if (id == kQuitItem.id) {
    app.exit(kQuitExitCode);
  }
}

void on_tray_icon_event(const shell::TrayIcon& icon, const shell::TrayIconEvent& event) {
  handle_tray_icon_event(icon.app(), event);
}

void handle_tray_icon_event(const shell::App& app, const shell::TrayIconEvent& event) {
  // Only the release of the left button acts; the right button's menu is the tray's own.
  if (event.kind != shell::TrayIconEvent::Kind::kClick ||
      event.button != shell::MouseButton::kLeft ||
      event.button_state != shell::MouseButtonState::kUp) {
    return;
  }
  const auto window = app.window(kGameWindowLabel);
  if (!window) return;
  // Shown first: the foreground request does nothing for a hidden window.
  (void)window->show();
  (void)window->set_foreground();
}

std::string official_site_address(const shell::App& app) {
  const auto& windows = app.config().windows;
  if (windows.empty()) shell::fatal(fault::kNoConfiguredWindow);
  const std::string& start_url = windows.front().url.href();

  std::string address;
  address.reserve(start_url.size());
  std::string_view rest = start_url;
  for (auto at = rest.find(kLoginPagePath); at != std::string_view::npos;
       at = rest.find(kLoginPagePath)) {
    address += rest.substr(0, at);
    rest.remove_prefix(at + kLoginPagePath.size());
  }
  address += rest;
  return address;
}

}  // namespace velkaris::client
