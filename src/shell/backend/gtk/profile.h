// The web engine's profile: where cookies, local storage and the cache are kept.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace velkaris::shell::gtk {

// A web context whose data lives in `profile_dir` (cache in $XDG_CACHE_HOME/<folder name>),
// with cookies kept in SQLite there. Without a folder, the engine's default context and place.
// `ephemeral`: nothing is kept after exit. The caller owns the returned reference.
WebKitWebContext* make_web_context(const std::optional<std::string>& profile_dir, bool ephemeral);

}  // namespace velkaris::shell::gtk
