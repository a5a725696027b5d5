// Assembly of the application: the built-in configuration, the services and hooks, and the
// start of the event loop.
#pragma once

#include <string_view>

#include "shell/builder.h"

namespace velkaris::client {

inline constexpr std::string_view kProductName = "Velkaris";
inline constexpr std::string_view kPackageDescription = "Velkaris";
inline constexpr std::string_view kVersion = "1.2.5";

// The configuration record the application is built from; a text in it that does not parse
// is fatal.
shell::Context make_context();

// The builder with every service and hook registered, in the order the application needs.
// run() uses it as is; tests build it on the headless backend.
shell::Builder assemble();

// Runs the application on the platform's backend; the process ends when its event loop does.
void run();

}  // namespace velkaris::client
