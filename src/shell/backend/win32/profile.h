// The web engine of a page on the game's profile folder: its environment and controller started
// once within a limit, built again when its browser process is lost (after that process has
// released the profile, with retries), and closed as the program exits.
#pragma once

#include <memory>

#include "shell/backend/win32/loop.h"
#include "shell/backend/win32/webview_state.h"

namespace velkaris::shell::win32::webview {

// Starts the first engine and waits (still dispatching) until the page is loading, not for ever
// (see kEngineStartLimitSeconds): an engine that cannot start ends the program after telling the
// player. A failure the window's creation reports is left in `state->failure`.
void start_first_engine(const std::shared_ptr<State>& state);

// The engine is ready, or could not be made. The first creation is waited for; a rebuilt engine
// that cannot start is tried again, then leaves the window without its page, which the player is
// told as at the start.
void finish_creation(State& state);

// The whole engine is gone (its browser process exited): a new one is built in the same window,
// at the same page, once the old browser process has released the profile (or has taken too long
// to).
void engine_lost(State& state);

// As the program exits: every page's engine is closed, and its browser process given a few
// seconds to end and release the profile folder.
void close_engines(MessageLoop& loop);

}  // namespace velkaris::shell::win32::webview
