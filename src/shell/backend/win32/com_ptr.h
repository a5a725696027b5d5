// An owning reference to an object of the Windows SDK's COM interfaces (IFileDialog,
// IWICImagingFactory, ...), released when it goes. The hand-declared WebView2 interfaces have
// their own in com.h.
#pragma once

#include <memory>

namespace velkaris::shell::win32 {

template <typename T>
struct ComReleaser {
  void operator()(T* object) const {
    if (object != nullptr) object->Release();
  }
};

template <typename T>
using ComPtr = std::unique_ptr<T, ComReleaser<T>>;

}  // namespace velkaris::shell::win32
