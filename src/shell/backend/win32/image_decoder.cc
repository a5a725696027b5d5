/*
 * Decodes one image from memory to RGBA through a chain of WIC objects: stream, decoder, frame,
 * converter. Each step feeds the next, and the first failure returns an error naming the format,
 * the step and the HRESULT. The chosen frame's size is put to the caller's check before the pixel
 * buffer is allocated. The decoder is created for the requested format, so data of another kind
 * fails instead of being recognised.
 */
#include "shell/backend/win32/image_decoder.h"

#include <windows.h>
// windows.h first: the WIC header needs its types.
#include <objbase.h>
#include <wincodec.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "shell/backend/win32/com_ptr.h"

namespace velkaris::shell::win32 {
namespace {

// Each raw pointer is wrapped as soon as its call has succeeded, so the early returns below need
// no Release of their own.
template <typename T>
ComPtr<T> adopt(T* object) {
  return ComPtr<T>(object);
}

const GUID& container_of(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng:
      return GUID_ContainerFormatPng;
    case ImageFormat::kJpeg:
      return GUID_ContainerFormatJpeg;
    case ImageFormat::kIco:
      return GUID_ContainerFormatIco;
    case ImageFormat::kBmp:
      return GUID_ContainerFormatBmp;
  }
  // Reached only for a value outside the enum; the switch covers each named format.
  return GUID_ContainerFormatPng;
}

std::string hresult_text(HRESULT result) {
  // Eleven characters are needed: "0x", eight digits and the terminator, as in 0x80004005.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return code;
}

Error failure(std::string_view name, const char* what, HRESULT result) {
  return make_error("the " + std::string(name) + " data cannot be decoded: " + what + " (HRESULT " +
                    hresult_text(result) + ")");
}

}  // namespace

Result<Image> decode_image(ImageFormat format, std::span<const std::uint8_t> encoded,
                           const ImageSizeCheck& check_size) {
  const std::string_view name = image_format_name(format);
  // The stream takes a 32-bit length. Without this test the cast below would cut a larger size
  // down: 4 GiB plus 10 bytes would become 10.
  if (encoded.size() > std::numeric_limits<DWORD>::max()) {
    return make_error("the " + std::string(name) + " data is too large");
  }
  IWICImagingFactory* factory_raw = nullptr;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, reinterpret_cast<void**>(&factory_raw));
  if (FAILED(result)) {
    return make_error("the Windows Imaging Component is not available (HRESULT " +
                      hresult_text(result) + ")");
  }
  auto factory = adopt(factory_raw);

  IWICStream* stream_raw = nullptr;
  result = factory->CreateStream(&stream_raw);
  if (FAILED(result)) return failure(name, "no stream", result);
  auto stream = adopt(stream_raw);
  // WIC only reads through the stream; the buffer stays the caller's.
  result = stream->InitializeFromMemory(const_cast<BYTE*>(encoded.data()),
                                        static_cast<DWORD>(encoded.size()));
  if (FAILED(result)) return failure(name, "no stream", result);

  IWICBitmapDecoder* decoder_raw = nullptr;
  result = factory->CreateDecoder(container_of(format), nullptr, &decoder_raw);
  if (FAILED(result)) return failure(name, "no decoder for the format", result);
  auto decoder = adopt(decoder_raw);
  result = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand);
  if (FAILED(result)) return failure(name, "unreadable header", result);

  UINT frames = 0;
  result = decoder->GetFrameCount(&frames);
  if (FAILED(result) || frames == 0) return failure(name, "no image in the data", result);
  // An icon holds the same picture at several sizes: the largest is kept. Reading a frame's
  // size decodes no pixels.
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0;
  UINT height = 0;
  // Formats other than icons use their first frame only, so an icon is the one case where the loop
  // compares.
  const UINT candidates = format == ImageFormat::kIco ? frames : 1;
  for (UINT index = 0; index < candidates; ++index) {
    IWICBitmapFrameDecode* candidate_raw = nullptr;
    result = decoder->GetFrame(index, &candidate_raw);
    if (FAILED(result)) return failure(name, "unreadable image", result);
    auto candidate = adopt(candidate_raw);
    UINT candidate_width = 0;
    UINT candidate_height = 0;
    result = candidate->GetSize(&candidate_width, &candidate_height);
    if (FAILED(result)) return failure(name, "unreadable image size", result);
    // Areas are compared in 64 bits, as a product of two UINTs can overflow 32. With frames of 16,
    // 48 and 32 pixels square the areas are 256, 2304 and 1024, so the second is kept. Between
    // equal areas the earlier frame stays, and `!frame` accepts the first one whatever its size.
    if (!frame ||
        std::uint64_t{candidate_width} * candidate_height > std::uint64_t{width} * height) {
      frame = std::move(candidate);
      width = candidate_width;
      height = candidate_height;
    }
  }
  // This must stay ahead of the resize below, since the dimensions come from the data and decide
  // how much memory is asked for.
  VELKARIS_TRY(check_size(width, height));

  // Straight (not premultiplied) BGRA, which every WIC version converts to; swapped to RGBA
  // below.
  IWICFormatConverter* converter_raw = nullptr;
  result = factory->CreateFormatConverter(&converter_raw);
  if (FAILED(result)) return failure(name, "no pixel converter", result);
  auto converter = adopt(converter_raw);
  // This only sets up the conversion. The pixels are decoded when CopyPixels pulls them through,
  // so damage in the image data shows up there and not here.
  result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                 nullptr, 0.0, WICBitmapPaletteTypeCustom);
  if (FAILED(result)) return failure(name, "unsupported pixel format", result);

  Image image{width, height, {}};
  image.rgba.resize(std::size_t{width} * height * 4);
  // A null rectangle means the whole frame. Rows are packed without padding: a 3 by 2 image has a
  // stride of 12 bytes and a buffer of 24.
  result = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.rgba.size()),
                                 reinterpret_cast<BYTE*>(image.rgba.data()));
  if (FAILED(result)) return failure(name, "damaged image data", result);
  // Swapping the first and third byte of each pixel turns BGRA 10 20 30 255 into RGBA 30 20 10
  // 255.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    std::swap(image.rgba[i], image.rgba[i + 2]);
  return image;
}

}  // namespace velkaris::shell::win32
