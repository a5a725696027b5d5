// The application's one window, which every module finds by its label.
#pragma once

#include <string_view>

namespace velkaris::client {

inline constexpr std::string_view kGameWindowLabel = "main";

}  // namespace velkaris::client
