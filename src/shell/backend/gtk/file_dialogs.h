// Open and save dialogs: the desktop's own file chooser, modal, on the event-loop thread.
#pragma once

#include <string>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/backend/gtk/hotkeys.h"

namespace velkaris::shell::gtk {

Result<std::optional<std::vector<std::string>>> run_file_dialog(const FileDialog& dialog,
                                                                Hotkeys& hotkeys);

}  // namespace velkaris::shell::gtk
