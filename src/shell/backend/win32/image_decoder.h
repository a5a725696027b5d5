// Encoded images decoded with the Windows Imaging Component.
#pragma once

#include <cstdint>
#include <span>

#include "shell/backend/backend.h"

namespace velkaris::shell::win32 {

// Backend::decode_image with WIC's decoder for `format` alone (never one picked by sniffing,
// so no other codec installed on the system parses a page's data). The frame's size goes to
// `check_size` before any pixels are decoded; an icon gives its largest image. Needs COM on
// the calling thread.
Result<Image> decode_image(ImageFormat format, std::span<const std::uint8_t> encoded,
                           const ImageSizeCheck& check_size);

}  // namespace velkaris::shell::win32
