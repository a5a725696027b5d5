// Where the bridge's web extension lives, found from the running program's own place.
//
// The program carries no absolute path: the extension's folder is named relative to the folder
// of the executable, once for an installed tree (bin/ beside lib/<multiarch>/velkaris/) and once
// for the build tree, so the same program runs from the build folder, from /usr, from
// /usr/local or from a package extracted anywhere.
#pragma once

#include <filesystem>
#include <optional>

namespace velkaris::shell::gtk {

// The folder holding a readable extension (the installed layout first, then the build tree's),
// looked up once per process. Without one, a line on standard error says where it was looked
// for: pages then get no transport, so the bridge refuses every call they make (never runs one
// without the per-frame check).
const std::optional<std::filesystem::path>& web_extension_dir();

}  // namespace velkaris::shell::gtk
