// Small helpers for Microsoft's WebView2 interfaces: an owning reference that can also take
// over an out-parameter, and handler objects built from functions.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "shell/backend/win32/webview2.h"

namespace velkaris::shell::win32 {

// Owns one reference to a COM object.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* adopted) : ptr_(adopted) {}
  Ref(const Ref& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~Ref() { reset(); }

  // Takes a reference of its own to `borrowed`.
  static Ref share(T* borrowed) {
    if (borrowed != nullptr) borrowed->AddRef();
    return Ref(borrowed);
  }
  // The same object through another of its interfaces, or an empty Ref where it has none.
  template <class Other>
  static Ref query(Other* object) {
    Ref found;
    if (object == nullptr ||
        FAILED(object->QueryInterface(__uuidof(T), reinterpret_cast<void**>(found.out())))) {
      found.ptr_ = nullptr;
    }
    return found;
  }
  void reset() {
    if (T* released = std::exchange(ptr_, nullptr)) released->Release();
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

// The reference counting of an object of ours that implements `Interfaces` (each an IUnknown):
// one count for all of them, and the object deleted with its last reference. The object answers
// QueryInterface itself, for the interfaces it means to.
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

namespace detail {

// The two parameters of a handler interface's Invoke (every WebView2 handler has two: the
// sender and the event's arguments, or the result code and what was made).
template <class Method>
struct InvokeParameters;
template <class Interface, class First, class Second>
struct InvokeParameters<HRESULT (Interface::*)(First, Second)> {
  using first = First;
  using second = Second;
};

template <class Interface, class First, class Second>
class Handler final : public ComObject<Interface> {
 public:
  explicit Handler(std::function<HRESULT(First, Second)> function)
      : function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // Anything else (IMarshal, IAgileObject, another handler's interface) would be a promise
    // the object cannot keep: its one method has the signature of its own interface only.
    if (!IsEqualGUID(iid, __uuidof(IUnknown)) && !IsEqualGUID(iid, __uuidof(Interface))) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    this->AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) override {
    return function_ ? function_(first, second) : S_OK;
  }

 private:
  std::function<HRESULT(First, Second)> function_;
};

}  // namespace detail

// A handler object of the handler interface `Interface` whose Invoke calls `function` with its
// two arguments. The caller owns the one reference it is created with. Not agile: the engine
// calls it on the thread that handed it over, and it touches that thread's state unlocked.
template <class Interface, class Function>
Ref<Interface> make_handler(Function function) {
  using Parameters = detail::InvokeParameters<decltype(&Interface::Invoke)>;
  using Object =
      detail::Handler<Interface, typename Parameters::first, typename Parameters::second>;
  return Ref<Interface>(new Object(std::move(function)));
}

// Takes a string the engine allocated (CoTaskMemAlloc) and frees it.
std::wstring take_string(LPWSTR text);

}  // namespace velkaris::shell::win32
