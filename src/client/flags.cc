#include "client/flags.h"

#include <atomic>
#include <cstdint>

#include "client/testing.h"

namespace velkaris::client {
namespace {

std::atomic<bool> game_page_flag{false};
// atomic<bool> has no fetch_xor; a byte holding 0 or 1 gives the exclusive-or in one step.
std::atomic<std::uint8_t> mute_flag_bits{0};

}  // namespace

bool flags::game_page_seen() { return game_page_flag.load(); }

void flags::set_game_page_seen() { game_page_flag.store(true); }

bool flags::flip_mute() { return mute_flag_bits.fetch_xor(1) != 0; }

void for_testing::reset_flags() {
  game_page_flag.store(false);
  mute_flag_bits.store(0);
}

bool for_testing::mute_flag() { return mute_flag_bits.load() != 0; }

}  // namespace velkaris::client
