// Assembly of the application: the built-in configuration, the services and hooks, and the
// start of the event loop.
#pragma once

#include <memory>
#include <string_view>

#include "client/version.h"  // kVersion
#include "shell/api/builder.h"
#include "shell/common/command.h"
#include "shell/policy/page_permissions.h"
#include "shell/policy/permissions.h"

namespace velkaris::client {

inline constexpr std::string_view kProductName = "Velkaris";
// Starts each line on standard error; on Linux also the name the desktop entry matches.
inline constexpr std::string_view kProgramName = "velkaris";
inline constexpr std::string_view kPackageDescription = "Velkaris";

// The configuration record the application is built from, with the words the shell shows for
// the game (client/shell_texts.h); a text in it that does not parse is fatal.
shell::Context make_context();
// The record built from the given version and start-URL texts; make_context() passes the
// built-in ones.
shell::Context make_context(std::string_view version, std::string_view start_url);

// What pages may call on the host bridge: the permitted operations for the application's local
// pages and the game site's pages in the game window. Compiled once; a pattern that does not
// compile is fatal.
std::shared_ptr<const shell::bridge::PermissionSet> permission_set();
// The set with the given pattern for the game site's pages; permission_set() passes the
// built-in one.
std::shared_ptr<const shell::bridge::PermissionSet> permission_set(
    std::string_view remote_url_pattern);

// What pages in the game window may get from the web engine (client/page_permission_table.h),
// for the game site's pages under its built-in pattern or the given one. Compiled once; a table
// or pattern that does not compile is fatal.
std::shared_ptr<const shell::PagePermissionPolicy> page_permission_policy();
std::shared_ptr<const shell::PagePermissionPolicy> page_permission_policy(
    std::string_view site_url_pattern);

// The application's command handler: it knows "greet", which answers with its "name" argument
// unchanged, and nothing else.
bool handle_command(shell::CommandCall& call);

// The builder with every service and hook registered, in the order the application needs.
// run() uses it as is; tests build it on the headless backend.
shell::Builder assemble();

// Runs the application on `backend` (the platform's, chosen by the program's main()); the
// process ends when its event loop does.
void run(std::unique_ptr<shell::Backend>&& backend);

}  // namespace velkaris::client
