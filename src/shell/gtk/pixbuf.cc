#include "shell/gtk/pixbuf.h"

#include <cstring>

namespace velkaris::shell::gtk {

GdkPixbuf* pixbuf_from_image(const Image& image) {
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
  if (image.width == 0 || image.height == 0 || image.rgba.size() != row_bytes * image.height) {
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height));
  if (pixbuf == nullptr) return nullptr;
  // Pixbuf rows may be padded, so copy row by row.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (std::uint32_t row = 0; row < image.height; ++row) {
    std::memcpy(pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride),
                image.rgba.data() + row * row_bytes, row_bytes);
  }
  return pixbuf;
}

}  // namespace velkaris::shell::gtk
