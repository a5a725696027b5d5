#include "shell/win32/com.h"

#include <atomic>

namespace velkaris::shell::win32 {
namespace {

// {00000000-0000-0000-C000-000000000046}
constexpr GUID kIidUnknown{0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};

struct HandlerObject {
  wv2::Handler base;  // first, so that the object's address is the interface pointer
  std::atomic<ULONG> refs{1};
  GUID iid;
  std::function<HRESULT(void*, void*)> invoke;
};

HRESULT STDMETHODCALLTYPE query_interface(wv2::Handler* self, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  const auto* object = reinterpret_cast<HandlerObject*>(self);
  // Anything else (IMarshal, IAgileObject, another handler's interface) would be a promise the
  // object cannot keep: its one method has the signature of its own interface only.
  if (!IsEqualGUID(iid, kIidUnknown) && !IsEqualGUID(iid, object->iid)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  self->vtbl->AddRef(self);
  *out = self;
  return S_OK;
}

ULONG STDMETHODCALLTYPE add_ref(wv2::Handler* self) {
  return ++reinterpret_cast<HandlerObject*>(self)->refs;
}

ULONG STDMETHODCALLTYPE release(wv2::Handler* self) {
  auto* object = reinterpret_cast<HandlerObject*>(self);
  const ULONG left = --object->refs;
  if (left == 0) delete object;
  return left;
}

HRESULT STDMETHODCALLTYPE invoke(wv2::Handler* self, void* first, void* second) {
  auto* object = reinterpret_cast<HandlerObject*>(self);
  return object->invoke ? object->invoke(first, second) : S_OK;
}

constexpr wv2::HandlerVtbl kHandlerVtbl{&query_interface, &add_ref, &release, &invoke};

}  // namespace

Ref<wv2::Handler> make_handler(const GUID& iid, std::function<HRESULT(void*, void*)> function) {
  auto* object = new HandlerObject;
  object->base.vtbl = &kHandlerVtbl;
  object->iid = iid;
  object->invoke = std::move(function);
  return Ref<wv2::Handler>(&object->base);
}

std::wstring take_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::wstring out(text);
  CoTaskMemFree(text);
  return out;
}

}  // namespace velkaris::shell::win32
