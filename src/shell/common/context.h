// What an application is built from: its services and the build-time context. Below the
// builder, the runtime and the bridge, which all read it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/common/config.h"
#include "shell/common/geometry.h"

namespace velkaris::shell {

namespace bridge {
class PermissionSet;
}  // namespace bridge
class PagePermissionPolicy;

// Services that add host operations (and, for some, page scripts) to every page.
enum class Service { kNotification, kPositioner, kDialog, kShell };

// A file of the application's own pages, served under the local origin.
struct Asset {
  std::string path;          // "/index.html"
  std::string content_type;  // "text/html"
  std::string brotli_data;   // stored compressed
};

// Everything fixed at build time that the shell needs to create and run the application.
struct Context {
  AppConfig config;
  std::optional<Image> default_window_icon;
  std::vector<Asset> assets;
  // What pages may call on the host bridge; without a set every service operation is refused.
  std::shared_ptr<const bridge::PermissionSet> permissions;
  // What pages may get from the web engine (shell/policy/page_permissions.h); without a policy
  // every request is denied.
  std::shared_ptr<const PagePermissionPolicy> page_permissions;
};

}  // namespace velkaris::shell
