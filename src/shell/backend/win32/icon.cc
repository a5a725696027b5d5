/*
 * Copies an RGBA image into a 32-bit bitmap and has the system build an icon from it. The
 * temporary bitmaps are freed on each path, so only the icon is left to the caller.
 */
#include "shell/backend/win32/icon.h"

#include <cstring>

namespace velkaris::shell::win32 {

HICON make_icon(const Image& image) {
  const std::size_t pixels = std::size_t{image.width} * image.height;
  // Four bytes per pixel are required exactly: 16 by 16 needs 1024. The copy loop relies on this
  // to stay inside both buffers.
  if (pixels == 0 || image.rgba.size() != pixels * 4) return nullptr;

  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(image.width);
  header.bV5Height = -static_cast<LONG>(image.height);  // rows top to bottom, as given
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // Read as a little-endian DWORD, these masks put blue in the first byte and alpha in the last,
  // which is why the loop swaps red and blue.
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;

  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (color == nullptr) return nullptr;
  auto* out = static_cast<unsigned char*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    const auto* in = reinterpret_cast<const unsigned char*>(image.rgba.data()) + i * 4;
    out[i * 4 + 0] = in[2];
    out[i * 4 + 1] = in[1];
    out[i * 4 + 2] = in[0];
    out[i * 4 + 3] = in[3];
  }
  // The alpha channel decides; the mask only has to exist.
  HBITMAP mask =
      CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so the originals are deleted whether or not it
  // succeeded.
  DeleteObject(color);
  if (mask != nullptr) DeleteObject(mask);
  return icon;
}

}  // namespace velkaris::shell::win32
