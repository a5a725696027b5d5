// Our RGBA bitmaps as GDK pixbufs, and encoded images decoded into them.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

#include "shell/backend/backend.h"
#include "shell/common/geometry.h"

namespace velkaris::shell::gtk {

// A new pixbuf holding a copy of `image` (the caller owns the reference), or nullptr when the
// image is empty or its data is not width * height * 4 bytes.
GdkPixbuf* pixbuf_from_image(const Image& image);

// Backend::decode_image with GdkPixbuf's loader for `format` alone: the size the data declares
// goes to `check_size` before the loader allocates pixels, and a refused size stops it there.
Result<Image> decode_image(ImageFormat format, std::span<const std::uint8_t> encoded,
                           const ImageSizeCheck& check_size);

}  // namespace velkaris::shell::gtk
