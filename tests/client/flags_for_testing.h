// The client's process-wide flags as the tests see them.
#pragma once

namespace velkaris::client::for_testing {

// Clears both flags, as at process start.
void reset_flags();

bool mute_flag();

}  // namespace velkaris::client::for_testing
