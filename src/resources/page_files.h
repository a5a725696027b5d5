// The fallback local page's files, Brotli-compressed as the program stores them.
#pragma once

#include <vector>

#include "shell/builder.h"

namespace velkaris::resources {

std::vector<shell::Asset> page_files();

}  // namespace velkaris::resources
