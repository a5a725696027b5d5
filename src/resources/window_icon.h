// The window icon built into the program: 32x32 pixels, 8-bit RGBA, rows top to bottom.
#pragma once

#include <string_view>

namespace velkaris::resources {

inline constexpr unsigned kWindowIconSize = 32;

std::string_view window_icon_rgba();

}  // namespace velkaris::resources
