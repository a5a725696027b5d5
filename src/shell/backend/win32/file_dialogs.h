// Open and save dialogs for pages: the system's common item dialogs (IFileOpenDialog,
// IFileSaveDialog), each run on a thread of its own while the caller waits, as task dialogs are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/backend/win32/loop.h"

namespace velkaris::shell::win32 {

// The chosen paths, or nothing when the player cancelled.
Result<std::optional<std::vector<std::string>>> run_file_dialog(const FileDialog& dialog,
                                                                MessageLoop& loop);

}  // namespace velkaris::shell::win32
