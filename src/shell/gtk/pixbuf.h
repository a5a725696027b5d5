// Our RGBA bitmaps as GDK pixbufs.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/geometry.h"

namespace velkaris::shell::gtk {

// A new pixbuf holding a copy of `image` (the caller owns the reference), or nullptr when the
// image is empty or its data is not width * height * 4 bytes.
GdkPixbuf* pixbuf_from_image(const Image& image);

}  // namespace velkaris::shell::gtk
