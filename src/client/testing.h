// Entry points for tests only; the program itself never calls them.
#pragma once

#include <string_view>

#include "shell/builder.h"

namespace velkaris::client::for_testing {

// Clears both process-wide flags, as at process start.
void reset_flags();

bool mute_flag();

// The configuration record built from other version and start-URL texts, so that the fault
// point for a text that does not parse can be reached.
shell::Context make_context(std::string_view version, std::string_view start_url);

}  // namespace velkaris::client::for_testing
