#include "flags_for_testing.h"

#include "client/flags_state.h"

namespace velkaris::client {

void for_testing::reset_flags() {
  flags::state::game_page_seen.store(false);
  flags::state::mute_bits.store(0);
}

bool for_testing::mute_flag() { return flags::state::mute_bits.load() != 0; }

}  // namespace velkaris::client
