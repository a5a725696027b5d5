// The app family: what pages may learn of the application.
#include "shell/bridge/host_services.h"
#include "shell/bridge/operations.h"

namespace velkaris::shell::bridge {
namespace {

// The version of the shell that runs the application, as pages may ask for it.
constexpr std::string_view kShellVersion = "1.0.0";

}  // namespace

void add_app_operations(OperationTable& t) {
  t["app|name"] = [](OperationCall& call) -> Result<Json> {
    return Json(call.services.context().config.product_name);
  };
  t["app|version"] = [](OperationCall& call) -> Result<Json> {
    return Json(call.services.context().config.version.to_string());
  };
  t["app|platform_version"] = [](OperationCall&) -> Result<Json> {
    return Json(std::string(kShellVersion));
  };
  t["app|default_window_icon"] = [](OperationCall& call) -> Result<Json> {
    const auto& icon = call.services.context().default_window_icon;
    if (!icon) return Json(nullptr);
    return Json{{"width", icon->width}, {"height", icon->height}};
  };
}

}  // namespace velkaris::shell::bridge
