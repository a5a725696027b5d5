// The start-up hook: centres and shows the game window, then builds the tray.
#pragma once

#include "shell/api/app.h"
#include "shell/common/result.h"

namespace velkaris::client {

shell::Result<void> setup(const shell::App& app);

}  // namespace velkaris::client
