// Entry points for tests only; the program itself never calls them.
#pragma once

#include <memory>
#include <string_view>

#include "shell/bridge/permissions.h"
#include "shell/builder.h"

namespace velkaris::client::for_testing {

// Clears both process-wide flags, as at process start.
void reset_flags();

bool mute_flag();

// The configuration record built from other version and start-URL texts, so that the fault
// point for a text that does not parse can be reached.
shell::Context make_context(std::string_view version, std::string_view start_url);

// The permission set with another remote URL pattern, so that the fault point for a pattern
// that does not compile can be reached.
std::shared_ptr<const shell::bridge::PermissionSet> permission_set(
    std::string_view remote_url_pattern);

}  // namespace velkaris::client::for_testing
