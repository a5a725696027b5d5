// The client's only mutable state: two process-wide flags, both touched on the event-loop
// thread only. They are atomics all the same so that a stray call from elsewhere stays defined.
#pragma once

namespace velkaris::client::flags {

// Set once the first game page has been handled; never cleared.
bool game_page_seen();
void set_game_page_seen();

// Flips the mute flag in one atomic step and returns its value before the flip.
bool flip_mute();

}  // namespace velkaris::client::flags
