#include "client/lib.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/build_options.h"
#include "client/fault_points.h"
#include "client/game_window.h"
#include "client/page_load.h"
#include "client/page_permission_table.h"
#include "client/permission_table.h"
#include "client/setup.h"
#include "client/shell_texts.h"
#include "client/site.h"
#include "client/window_event.h"
#include "resources/page_files.h"
#include "resources/window_icon.h"
#include "shell/common/command.h"
#include "shell/common/config.h"
#include "shell/common/fatal.h"
#include "shell/policy/page_permissions.h"
#include "shell/policy/permissions.h"
#include "url/url.h"

namespace velkaris::client {
namespace {

shell::WindowConfig game_window_config(url::Url start_url) {
  return shell::WindowConfig{
      .label = std::string(kGameWindowLabel),
      .url = std::move(start_url),
      .title = std::string(kProductName),
      .width = 600,
      .height = 430,
      // Hidden until the start-up hook has centred it; small and fixed until a game page.
      .visible = false,
      .resizable = false,
      .maximizable = false,
      .minimizable = true,
      .closable = true,
      .decorations = true,
      .focus = true,
      .theme = shell::Theme::kDark,
      .drag_drop_handled_by_host = true,
      .zoom_hotkeys = false,
      .incognito = false,
      // Developer builds only: a player never reaches the page's developer tools.
      .devtools = kDeveloperTools,
  };
}

// A second start of the game: the player wants the game, wherever it is now (in the tray,
// hidden by the boss key, minimised, behind other windows). Each step that fails leaves the
// rest to do what they can.
void bring_back_game_window(const shell::App& app) {
  const auto window = app.window(kGameWindowLabel);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_foreground();
}

shell::Texts shell_texts() {
  return shell::Texts{
      .quit_button = std::string(kQuitButton),
      .unusable_profile = std::string(kUnusableProfileMessage),
      .crash_page_message = std::string(kCrashPageMessage),
      .crash_page_reload_button = std::string(kCrashPageReloadButton),
      .load_failure =
          shell::LoadFailureTexts{
              .no_connection = {std::string(kNoConnectionTitle), std::string(kNoConnectionText)},
              .no_answer = {std::string(kNoAnswerTitle), std::string(kNoAnswerText)},
              .not_secure = {std::string(kNotSecureTitle), std::string(kNotSecureText)},
              .failed = {std::string(kLoadFailedTitle), std::string(kLoadFailedText)},
              .retrying = std::string(kLoadRetrying),
              .reload_button = std::string(kLoadFailedReloadButton),
          },
      .notification_default_action = std::string(kNotificationDefaultAction),
      .runtime_failure =
          shell::RuntimeFailureTexts{
              .not_installed = {std::string(kRuntimeNotInstalledInstruction),
                                std::string(kRuntimeNotInstalledText)},
              .too_old = {std::string(kRuntimeTooOldInstruction), std::string(kRuntimeTooOldText)},
              .profile_unwritable = {std::string(kRuntimeProfileUnwritableInstruction),
                                     std::string(kRuntimeProfileUnwritableText)},
              .profile_in_use = {std::string(kRuntimeProfileInUseInstruction),
                                 std::string(kRuntimeProfileInUseText)},
              .no_answer = {std::string(kRuntimeNoAnswerInstruction),
                            std::string(kRuntimeNoAnswerText)},
              .other = {std::string(kRuntimeEngineFailedInstruction),
                        std::string(kRuntimeEngineFailedText)},
              .unknown_folder = std::string(kRuntimeUnknownFolder),
              .reason = std::string(kRuntimeFailureReason),
              .download_button = std::string(kRuntimeDownloadButton),
          },
  };
}

shell::Image window_icon() {
  return shell::Image{resources::kWindowIconSize, resources::kWindowIconSize,
                      std::string(resources::window_icon_rgba())};
}

std::vector<shell::Asset> page_assets() {
  std::vector<shell::Asset> assets;
  for (const resources::PageFile& file : resources::page_files()) {
    assets.push_back(shell::Asset{std::string(file.path), std::string(file.content_type),
                                  std::string(file.brotli_data)});
  }
  return assets;
}

}  // namespace

std::shared_ptr<const shell::bridge::PermissionSet> permission_set() {
  return permission_set(site::kRemoteUrlPattern);
}

std::shared_ptr<const shell::bridge::PermissionSet> permission_set(
    std::string_view remote_url_pattern) {
  auto set = shell::bridge::PermissionSet::compile(
      shell::bridge::permission_spec(kPermissionTable, remote_url_pattern));
  if (!set) shell::fatal(fault::kConfigDoesNotParse, set.error().message);
  return std::make_shared<const shell::bridge::PermissionSet>(std::move(*set));
}

std::shared_ptr<const shell::PagePermissionPolicy> page_permission_policy() {
  return page_permission_policy(site::kRemoteUrlPattern);
}

std::shared_ptr<const shell::PagePermissionPolicy> page_permission_policy(
    std::string_view site_url_pattern) {
  auto policy = shell::PagePermissionPolicy::compile(kPagePermissionTable, site_url_pattern);
  if (!policy) shell::fatal(fault::kConfigDoesNotParse, policy.error().message);
  return std::make_shared<const shell::PagePermissionPolicy>(std::move(*policy));
}

bool handle_command(shell::CommandCall& call) {
  if (call.name() != "greet") return false;
  shell::Result<std::string> name = call.string_arg("name");
  if (!name) {
    call.responder().reject(name.error().message);
    return true;
  }
  // The reply is the name as sent, character for character.
  call.responder().resolve(std::move(*name));
  return true;
}

shell::Context make_context() { return make_context(kVersion, site::kStartUrl); }

shell::Context make_context(std::string_view version_text, std::string_view start_url_text) {
  auto version = shell::Version::parse(version_text);
  if (!version) shell::fatal(fault::kConfigDoesNotParse, version.error().message);
  auto start_url = url::Url::parse(start_url_text);
  if (!start_url) shell::fatal(fault::kConfigDoesNotParse, start_url_text);

  shell::Context context{
      .config =
          shell::AppConfig{
              .product_name = std::string(kProductName),
              .program_name = std::string(kProgramName),
              .package_description = std::string(kPackageDescription),
              .version = std::move(*version),
              .identifier = std::string(site::kIdentifier),
              .windows = {},
              .texts = shell_texts(),
          },
      .default_window_icon = window_icon(),
      .assets = page_assets(),
      .permissions = client::permission_set(),
      .page_permissions = client::page_permission_policy(),
  };
  context.config.windows.push_back(game_window_config(std::move(*start_url)));
  return context;
}

shell::Builder assemble() {
  shell::Builder builder;
  builder.service(shell::Service::kNotification)
      .service(shell::Service::kPositioner)
      .setup(setup)
      .service(shell::Service::kDialog)
      .on_window_event(window_event)
      .on_page_load(page_load)
      .service(shell::Service::kShell)
      .invoke_handler(handle_command)
      .single_instance(bring_back_game_window);
  return builder;
}

void run(std::unique_ptr<shell::Backend>&& backend) {
  // Before anything that may fail: the configuration is made first.
  shell::set_program_name(kProgramName);
  const auto result = assemble().run(make_context(), std::move(backend));
  if (!result) shell::fatal(fault::kRunFailed, result.error().message);
}

}  // namespace velkaris::client
