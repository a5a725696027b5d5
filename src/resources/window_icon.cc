#include "resources/window_icon.h"

namespace velkaris::resources {

extern const std::string_view kWindowIconRgba;

std::string_view window_icon_rgba() {
  static_assert(kWindowIconSize * kWindowIconSize * 4 == 4096);
  return kWindowIconRgba;
}

}  // namespace velkaris::resources
