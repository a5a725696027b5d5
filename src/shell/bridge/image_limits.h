// What pages may make the host decode and keep as images, the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/backend/backend.h"
#include "shell/common/result.h"

namespace velkaris::shell::bridge {

// A side of at most kMaxImageSide pixels and at most kMaxImageBytes of RGBA pixels per image;
// at most kMaxHeldImageBytes for all the images pages hold together. Encoded data (bytes from
// a page, or a file) of at most kMaxEncodedImageBytes.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImageBytes = 256 * 1024 * 1024;
inline constexpr std::uint64_t kMaxHeldImageBytes = 512 * 1024 * 1024;
inline constexpr std::size_t kMaxEncodedImageBytes = 32 * 1024 * 1024;

// Whether an image of `width` x `height` pixels may be made while images of `held_bytes`
// exist already; the error says which bound it passes and by how much.
Result<void> check_image_size(std::uint32_t width, std::uint32_t height, std::uint64_t held_bytes);

// The format encoded image data is in, by its first bytes; nothing for any other data.
std::optional<ImageFormat> image_format_of(std::string_view data);

}  // namespace velkaris::shell::bridge
