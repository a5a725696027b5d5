// RGBA bitmaps as Windows icons.
#pragma once

#include <windows.h>

#include "shell/common/geometry.h"

namespace velkaris::shell::win32 {

// nullptr when the image is malformed or the system refuses it. The caller destroys it.
HICON make_icon(const Image& image);

}  // namespace velkaris::shell::win32
