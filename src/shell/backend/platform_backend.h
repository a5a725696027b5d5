// The backend of the platform a program is built for. The shell itself never calls this: a
// program's main() does, and the backend library it links (gtk or win32) defines it.
#pragma once

#include <memory>

#include "shell/backend/backend.h"

namespace velkaris::shell {

std::unique_ptr<Backend> make_platform_backend();

}  // namespace velkaris::shell
