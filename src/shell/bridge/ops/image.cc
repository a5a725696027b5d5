// Images pages hold by handle: made from RGBA pixels, decoded from PNG, JPEG, ICO or BMP data
// that a page sends or names by path, and read back. The backend decodes; everything around
// it is here and the same on every platform: the format is told by its first bytes, sizes are
// refused before any pixels exist, and a page reads only files the player picked or the
// application's own.
#include <span>
#include <string>

#include "shell/backend/backend.h"
#include "shell/bridge/host_services.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/image_limits.h"
#include "shell/bridge/operations.h"
#include "shell/bridge/resource_handles.h"
#include "shell/common/message.h"
#include "shell/support/regular_file.h"

namespace velkaris::shell::bridge {

Result<void> check_image_size(std::uint32_t width, std::uint32_t height, std::uint64_t held_bytes) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) return make_error("the image is " + size + " pixels: it is empty");
  if (width > kMaxImageSide || height > kMaxImageSide) {
    return make_error("the image is " + size + " pixels, over the limit of " +
                      std::to_string(kMaxImageSide) + "x" + std::to_string(kMaxImageSide));
  }
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (bytes > kMaxImageBytes) {
    return make_error("the image is " + size + " pixels, " + std::to_string(bytes) +
                      " bytes of RGBA, over the limit of " + std::to_string(kMaxImageBytes) +
                      " bytes (256 MiB)");
  }
  if (held_bytes + bytes > kMaxHeldImageBytes) {
    return make_error("the image's " + std::to_string(bytes) +
                      " bytes of pixels would take the images held over " +
                      std::to_string(kMaxHeldImageBytes) +
                      " bytes (512 MiB); release some with resources|close");
  }
  return success();
}

std::optional<ImageFormat> image_format_of(std::string_view data) {
  using namespace std::string_view_literals;
  if (data.starts_with("\x89PNG\r\n\x1a\n"sv)) return ImageFormat::kPng;
  if (data.starts_with("\xff\xd8\xff"sv)) return ImageFormat::kJpeg;
  if (data.starts_with("BM"sv)) return ImageFormat::kBmp;
  // An icon directory: reserved 0, type 1 (icon), then the number of images.
  if (data.starts_with("\0\0\1\0"sv) && data.size() >= 6 && (data[4] != 0 || data[5] != 0)) {
    return ImageFormat::kIco;
  }
  return std::nullopt;
}

namespace {

// Every error of these operations names the operation.
Error failure(const OperationCall& call, std::string_view what) {
  return make_error(std::string(call.args.command()) + ": " + std::string(what));
}

Error too_much_data(const OperationCall& call) {
  return failure(call, "the image data is over the limit of " +
                           std::to_string(kMaxEncodedImageBytes) + " bytes");
}

std::uint64_t held_image_bytes(const HostState& state) {
  std::uint64_t bytes = 0;
  for (const auto& [rid, resource] : state.resources) {
    if (const Image* image = std::get_if<Image>(&resource)) bytes += image->rgba.size();
  }
  return bytes;
}

Result<Json> add_image(OperationCall& call, Image image) {
  const std::uint32_t width = image.width;
  const std::uint32_t height = image.height;
  auto rid = add_resource(call, std::move(image));
  if (!rid) return failure(call, rid.error().message);
  return Json{{"rid", *rid}, {"width", width}, {"height", height}};
}

// The encoded image a page sent: a byte payload, or `bytes` as an array of numbers from 0 to
// 255 or as base64 text.
Result<std::string> encoded_bytes(OperationCall& call) {
  if (call.bytes) return *call.bytes;
  auto value = VELKARIS_TRY(call.args.value("bytes"));
  if (value.is_string()) {
    std::optional<std::string> decoded = base64_decode(value.get_ref<const std::string&>());
    if (!decoded) return call.args.error("bytes", "expected base64 text or an array of bytes");
    return std::move(*decoded);
  }
  if (!value.is_array()) {
    return call.args.error("bytes", "invalid type: " + describe_value(value) +
                                        ", expected an array of bytes or base64 text");
  }
  if (value.size() > kMaxEncodedImageBytes) return too_much_data(call);
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Json& byte = value[i];
    if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
      return call.args.error("bytes", "invalid value: " + describe_value(byte) + " at index " +
                                          std::to_string(i) + ", expected a byte (0 to 255)");
    }
    bytes.push_back(static_cast<char>(byte.get<std::uint64_t>()));
  }
  return bytes;
}

Result<Json> decode(OperationCall& call, std::string_view encoded) {
  if (encoded.size() > kMaxEncodedImageBytes) return too_much_data(call);
  const std::optional<ImageFormat> format = image_format_of(encoded);
  if (!format) return failure(call, "the data is not a PNG, JPEG, ICO or BMP image");
  // Refused before the work of decoding rather than after it.
  if (call.state.resources.size() >= kMaxResources) {
    return failure(call, "too many resources (" + std::to_string(kMaxResources) +
                             "); release some with resources|close");
  }
  const std::uint64_t held = held_image_bytes(call.state);
  const ImageSizeCheck check_size = [held](std::uint32_t width, std::uint32_t height) {
    return check_image_size(width, height, held);
  };
  Result<Image> image = call.backend().decode_image(
      *format, std::span(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size()),
      check_size);
  if (!image) return failure(call, image.error().message);
  // Whatever a decoder did, what is kept must be within the bounds and whole.
  if (auto allowed = check_size(image->width, image->height); !allowed) {
    return failure(call, allowed.error().message);
  }
  if (image->rgba.size() != std::size_t{image->width} * image->height * 4) {
    return failure(call, "the " + std::string(image_format_name(*format)) +
                             " decoder returned an incomplete image");
  }
  return add_image(call, std::move(*image));
}

// The file a page may read for `text`: one the player picked in an open dialog during this
// run, or one under the application's own data or cache folders. Whether a file elsewhere
// exists is not told: the refusal comes before the file system is asked about the path.
Result<std::string> readable_path(OperationCall& call, const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    return call.args.error("path", "the path holds a NUL character");
  }
  if (!is_absolute_path(text)) return call.args.error("path", "the path must be absolute");
  const std::string normal = normal_path(text);
  const Error refused = failure(call, text +
                                          " is neither a file the player picked in an open "
                                          "dialog nor under the application's data or cache "
                                          "folders");
  if (call.state.picked_files.contains(normal)) return normal;
  const std::string& identifier = call.services.context().config.identifier;
  if (identifier.empty()) return refused;
  for (BaseDirectory base :
       {BaseDirectory::kData, BaseDirectory::kLocalData, BaseDirectory::kCache}) {
    Result<std::string> root = call.backend().base_directory(base);
    if (!root) continue;  // a folder the desktop cannot name holds nothing to read
    const std::string folder = normal_path(join_path(*root, identifier));
    if (!is_below(normal, folder)) continue;
    // Links resolved, then contained again: a link inside the folder must not lead out.
    Result<std::string> real = real_path(normal);
    if (!real) return failure(call, "cannot open " + text + ": " + real.error().message);
    Result<std::string> real_folder = weakly_real_path(folder);
    if (!real_folder || !is_below(*real, *real_folder)) return refused;
    return *real;
  }
  return refused;
}

}  // namespace

void add_image_operations(OperationTable& t) {
  t["image|new"] = [](OperationCall& call) -> Result<Json> {
    auto encoded = VELKARIS_TRY(call.args.string("rgba"));
    auto width = VELKARIS_TRY(call.args.integer("width"));
    auto height = VELKARIS_TRY(call.args.integer("height"));
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
      return call.args.error("width", "image sizes run from 1 to 16384 pixels");
    }
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    if (auto allowed = check_image_size(w, h, held_image_bytes(call.state)); !allowed) {
      return failure(call, allowed.error().message);
    }
    std::optional<std::string> rgba = base64_decode(encoded);
    if (!rgba) return call.args.error("rgba", "expected base64 text");
    if (rgba->size() != std::size_t{w} * h * 4) {
      return call.args.error("rgba", "expected width * height * 4 bytes of pixels");
    }
    auto rid = VELKARIS_TRY(add_resource(call, Image{w, h, std::move(*rgba)}));
    return Json(rid);
  };
  t["image|from_bytes"] = [](OperationCall& call) -> Result<Json> {
    auto encoded = VELKARIS_TRY(encoded_bytes(call));
    return decode(call, encoded);
  };
  t["image|from_path"] = [](OperationCall& call) -> Result<Json> {
    auto text = VELKARIS_TRY(call.args.string("path"));
    auto path = VELKARIS_TRY(readable_path(call, text));
    Result<std::string> encoded = read_regular_file(path, kMaxEncodedImageBytes, text);
    if (!encoded) return failure(call, encoded.error().message);
    return decode(call, *encoded);
  };
  t["image|rgba"] = [](OperationCall& call) -> Result<Json> {
    auto rid = VELKARIS_TRY(rid_of(call));
    auto image = VELKARIS_TRY(resource<Image>(call, rid, "image"));
    return Json(base64_encode(image->rgba));
  };
  t["image|size"] = [](OperationCall& call) -> Result<Json> {
    auto rid = VELKARIS_TRY(rid_of(call));
    auto image = VELKARIS_TRY(resource<Image>(call, rid, "image"));
    return size_json(image->width, image->height);
  };
}

}  // namespace velkaris::shell::bridge
