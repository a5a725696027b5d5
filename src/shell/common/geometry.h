// Screen geometry in physical pixels (what the display really has, after scaling).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velkaris::shell {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct Rect {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalPosition position;  // top-left corner in the virtual desktop
  PhysicalSize size;
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// An 8-bit RGBA bitmap, rows top to bottom.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string rgba;  // width * height * 4 bytes
  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace velkaris::shell
