// An application with the four page services and the permitted operations open to local pages
// and to the site https://play.example.com, on a fresh headless platform.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "client/permission_table.h"
#include "shell/policy/permissions.h"
#include "test_app.h"

namespace velkaris::shell::testing {

inline constexpr std::string_view kSite = "https://play.example.com";
inline constexpr std::string_view kSitePage = "https://play.example.com/vlks/game.php?is_client=1";
inline constexpr std::string_view kLocalPage = "velkaris://localhost/index.html";
inline constexpr std::string_view kForeignPage = "https://evil.example/";

inline std::shared_ptr<const bridge::PermissionSet> site_permissions() {
  auto set = bridge::PermissionSet::compile(
      bridge::permission_spec(client::kPermissionTable, std::string(kSite) + "/*"));
  EXPECT_TRUE(set.ok()) << set.error().message;
  return std::make_shared<const bridge::PermissionSet>(std::move(*set));
}

inline Builder page_services() {
  Builder builder;
  builder.service(Service::kNotification)
      .service(Service::kPositioner)
      .service(Service::kDialog)
      .service(Service::kShell);
  return builder;
}

class BridgeTest : public TestApp {
 protected:
  Context bridge_context() {
    Context context = test_context();
    context.config.version = *Version::parse("1.2.5");
    context.permissions = site_permissions();
    return context;
  }
  App start_bridge(Builder builder = page_services()) {
    App app = start(std::move(builder), bridge_context());
    platform.load_page("main", kSitePage);
    return app;
  }
  // A call from the game page at the top of the window.
  Result<nlohmann::json> call(std::string_view name,
                              nlohmann::json args = nlohmann::json::object()) {
    return platform.invoke("main", kSitePage, name, std::move(args));
  }
};

}  // namespace velkaris::shell::testing
