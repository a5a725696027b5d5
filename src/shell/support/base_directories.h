// The base folders as the desktop's conventions define them (XDG on Linux), as UTF-8 paths.
#pragma once

#include <string>

#include "shell/common/operation_types.h"
#include "shell/common/result.h"

namespace velkaris::shell {

Result<std::string> desktop_base_directory(BaseDirectory directory);

}  // namespace velkaris::shell
