#include "client/flags.h"

#include "client/flags_state.h"

namespace velkaris::client::flags {

std::atomic<bool> state::game_page_seen{false};
std::atomic<std::uint8_t> state::mute_bits{0};

bool game_page_seen() { return state::game_page_seen.load(); }

void set_game_page_seen() { state::game_page_seen.store(true); }

bool flip_mute() { return state::mute_bits.fetch_xor(1) != 0; }

}  // namespace velkaris::client::flags
