// The base folders of the path operations, as Windows names them (Known Folders).
#pragma once

#include "shell/backend/backend.h"

namespace velkaris::shell::win32 {

// Config and Data are the roaming application data folder, LocalData and Cache the local one,
// Temp the user's temporary folder; Windows has no runtime folder. UTF-8 paths.
Result<std::string> known_folder(BaseDirectory directory);

}  // namespace velkaris::shell::win32
