// Where the two process-wide flags live. Only flags.cc changes them; the client's tests read them
// and put them back to their start values between tests, which a program never needs to do.
#pragma once

#include <atomic>
#include <cstdint>

namespace velkaris::client::flags::state {

extern std::atomic<bool> game_page_seen;
// atomic<bool> has no fetch_xor; a byte holding 0 or 1 gives the exclusive-or in one step.
extern std::atomic<std::uint8_t> mute_bits;

}  // namespace velkaris::client::flags::state
