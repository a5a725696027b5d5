#include "resources/window_icon.h"

#include <string>
#include <string_view>

namespace velkaris::resources {

extern const std::string_view kWindowIconRgba;

shell::Image window_icon() {
  static_assert(kWindowIconSize * kWindowIconSize * 4 == 4096);
  return shell::Image{kWindowIconSize, kWindowIconSize, std::string(kWindowIconRgba)};
}

}  // namespace velkaris::resources
