// Small helpers for the hand-declared WebView2 interfaces: an owning reference and handler
// objects built from functions.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "shell/win32/webview2_api.h"

namespace velkaris::shell::win32 {

// Owns one reference to a COM object with an IUnknown-shaped vtable.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* adopted) : ptr_(adopted) {}
  Ref(const Ref& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->vtbl->AddRef(ptr_);
  }
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~Ref() { reset(); }

  // Takes a reference of its own to `borrowed`.
  static Ref share(T* borrowed) {
    if (borrowed != nullptr) borrowed->vtbl->AddRef(borrowed);
    return Ref(borrowed);
  }
  void reset() {
    if (T* released = std::exchange(ptr_, nullptr)) released->vtbl->Release(released);
  }
  T* get() const { return ptr_; }
  T** out() {
    reset();
    return &ptr_;
  }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

// A handler object of the interface `iid` whose Invoke calls `invoke` with its two arguments.
// It answers QueryInterface for IUnknown and `iid` only. The caller owns the one reference it is
// created with and releases it once it has handed the handler over. Not agile: the engine
// calls it on the thread that handed it over, and it touches that thread's state unlocked.
Ref<wv2::Handler> make_handler(const GUID& iid, std::function<HRESULT(void*, void*)> invoke);

// Takes a string the engine allocated (CoTaskMemAlloc) and frees it.
std::wstring take_string(LPWSTR text);

}  // namespace velkaris::shell::win32
