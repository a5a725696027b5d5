// The scripts injected at document start into every page and frame of the application's
// windows: the bridge global object `window.__VELKARIS__`, then the page scripts of the
// registered services.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/common/context.h"

namespace velkaris::shell::bridge {

// `transport` is a script expression that gives {send(text), receive(callback)} in a page, or
// null there; empty means null (calls then fail with a clear error).
std::string core_script(std::string_view transport, const std::vector<Service>& services);

// The scripts of the services that add behaviour to pages (notifications, dialogs, shell).
std::vector<std::string> service_scripts(const std::vector<Service>& services);

// Everything for WindowSetup::init_scripts, in order.
std::vector<std::string> page_scripts(std::string_view transport,
                                      const std::vector<Service>& services);

}  // namespace velkaris::shell::bridge
