// The web engine's profile folder: made ready before the engine is pointed at it.
#pragma once

#include <string>
#include <string_view>

#include "shell/common/result.h"
#include "shell/common/texts.h"

namespace velkaris::shell {

// Creates `folder` (a UTF-8 path; owner-only, where this system has permissions) and proves it
// takes a file. Engines given a folder they cannot write run on with their storage in memory and
// lose it at exit, so the failure has to be found here. The error names the reason, e.g.
// "Permission denied", "Not a directory", "No space left on device".
Result<void> prepare_profile_folder_on_disk(const std::string& folder);

// The player's message for a profile folder that cannot be used: texts.unusable_profile with
// the folder and the reason filled in.
std::string unusable_profile_message(const Texts& texts, const std::string& folder,
                                     std::string_view reason);

}  // namespace velkaris::shell
