// The window icon built into the program: 32x32 pixels, 8-bit RGBA.
#pragma once

#include "shell/geometry.h"

namespace velkaris::resources {

inline constexpr unsigned kWindowIconSize = 32;

shell::Image window_icon();

}  // namespace velkaris::resources
