#include "shell/win32/com.h"

#include <atomic>

namespace velkaris::shell::win32 {
namespace {

// {00000003-0000-0000-C000-000000000046}
constexpr GUID kIidMarshal{0x00000003, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};

struct HandlerObject {
  wv2::Handler base;  // first, so that the object's address is the interface pointer
  std::atomic<ULONG> refs{1};
  std::function<HRESULT(void*, void*)> invoke;
};

HRESULT STDMETHODCALLTYPE query_interface(wv2::Handler* self, REFIID iid, void** out) {
  // A handler is asked for its own interface id (one per event kind) and for IUnknown; it
  // answers every such question with itself. Marshalling is the one thing it cannot do.
  if (IsEqualGUID(iid, kIidMarshal)) {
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

Ref<wv2::Handler> make_handler(std::function<HRESULT(void*, void*)> function) {
  auto* object = new HandlerObject;
  object->base.vtbl = &kHandlerVtbl;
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
