/*
 * Copies bitmaps between the program's tightly packed RGBA form and GdkPixbuf, and decodes encoded
 * images on the way in. Decoding feeds a loader whose size signal runs the caller's check in the
 * middle of the write; a refusal is kept in a gate on the stack and read once the loader returns.
 * Both directions step through pixbuf rows by their stride, since those may be longer than the
 * pixels in them.
 */
#include "shell/backend/gtk/pixbuf.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace velkaris::shell::gtk {

GdkPixbuf* pixbuf_from_image(const Image& image) {
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
  // The exact size keeps the row copies below inside the data: a 3 by 2 image has rows of 12 bytes
  // and must bring 24.
  if (image.width == 0 || image.height == 0 || image.rgba.size() != row_bytes * image.height) {
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height));
  // A failed allocation gives the caller the same nullptr as a malformed image.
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

namespace velkaris::shell::gtk {
namespace {

const char* loader_type(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng:
      return "png";
    case ImageFormat::kJpeg:
      return "jpeg";
    case ImageFormat::kIco:
      return "ico";
    case ImageFormat::kBmp:
      return "bmp";
  }
  return "png";
}

// Carries the check into the signal handler and the first refusal back out; `check_size` is
// borrowed from decode_image()'s caller.
struct SizeGate {
  const ImageSizeCheck* check_size = nullptr;
  std::optional<Error> refused;
};

void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* gate = static_cast<SizeGate*>(data);
  // The sign is tested before the casts, as a negative size would become a huge unsigned one.
  Result<void> allowed = width > 0 && height > 0
                             ? (*gate->check_size)(static_cast<std::uint32_t>(width),
                                                   static_cast<std::uint32_t>(height))
                             : Result<void>(make_error("the image declares no pixels"));
  if (allowed) return;
  if (!gate->refused) gate->refused = allowed.error();
  // A size of zero tells the loader's module to stop without allocating the pixels: the
  // convention GdkPixbufModuleSizeFunc documents, which the png, jpeg, bmp and ico modules
  // follow.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

struct LoaderDeleter {
  void operator()(GdkPixbufLoader* loader) const {
    // A loader must be closed before it goes; closing twice is harmless.
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
};

// Copies the text before freeing the error, and leaves the pointer null so that it can be used
// again.
std::string take_message(GError*& error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

}  // namespace

Result<Image> decode_image(ImageFormat format, std::span<const std::uint8_t> encoded,
                           const ImageSizeCheck& check_size) {
  const std::string name(image_format_name(format));
  GError* error = nullptr;
  std::unique_ptr<GdkPixbufLoader, LoaderDeleter> loader(
      gdk_pixbuf_loader_new_with_type(loader_type(format), &error));
  if (!loader) return make_error("no " + name + " decoder: " + take_message(error));
  SizeGate gate{&check_size, std::nullopt};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &gate);
  // A failed write skips the close, so `error` is never set twice. The close matters to the result
  // too: data that ends early may only fail there.
  const bool decoded =
      gdk_pixbuf_loader_write(loader.get(), encoded.data(), encoded.size(), &error) &&
      gdk_pixbuf_loader_close(loader.get(), &error);
  // The gate's error is the reason whatever the module said after it was refused.
  if (gate.refused) {
    g_clear_error(&error);
    return *gate.refused;
  }
  if (!decoded)
    return make_error("the " + name + " data cannot be decoded: " + take_message(error));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // the loader's reference
  if (pixbuf == nullptr) return make_error("the " + name + " data cannot be decoded: no image");
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // The copy loop relies on this layout: one byte a sample, three samples a pixel, or four with
  // alpha.
  if (width <= 0 || height <= 0 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      channels != (alpha ? 4 : 3)) {
    return make_error("the " + name + " decoder returned an unexpected pixel layout");
  }
  // Checked again on the pixbuf's real size, which need not be the declared one, before the copy
  // is allocated.
  VELKARIS_TRY(check_size(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
  Image image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  char* out = image.rgba.data();
  for (std::size_t row = 0; row < image.height; ++row) {
    const guchar* in = pixels + row * stride;
    // `in` restarts at each row's stride while `out` runs straight on. For an RGB image 2 pixels
    // wide with a stride of 8, each row reads 6 bytes, skips 2 and writes 8.
    for (std::size_t column = 0; column < image.width; ++column, in += channels, out += 4) {
      out[0] = static_cast<char>(in[0]);
      out[1] = static_cast<char>(in[1]);
      out[2] = static_cast<char>(in[2]);
      // Pixels without alpha become fully opaque.
      out[3] = static_cast<char>(alpha ? in[3] : 0xFF);
    }
  }
  return image;
}

}  // namespace velkaris::shell::gtk
