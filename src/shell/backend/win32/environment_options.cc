/*
 * Builds the COM object through which the engine reads the client's start-up options. The strings
 * and the search order are copied out of EngineOptions at construction, so the caller's struct
 * need not outlive the call. Each getter then hands out the current field and each setter
 * overwrites it. One object answers for two interfaces, and QueryInterface picks the matching base
 * pointer.
 */
#include "shell/backend/win32/environment_options.h"

#include <cwchar>
#include <utility>

#include "shell/backend/win32/webview2_runtime_rules.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

// A copy the caller frees with CoTaskMemFree, as the interface's getters hand out strings.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  // The buffer has room for the terminator, which the copy below includes: "ab" takes three
  // wchar_t. An empty string therefore still gives a valid, freeable buffer rather than null.
  if (out == nullptr) return E_POINTER;
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(*out, text.c_str(), text.size() + 1);
  return S_OK;
}

class Options final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions7> {
 public:
  explicit Options(const EngineOptions& options)
      : arguments_(options.additional_browser_arguments),
        search_kind_(options.least_stable_channel_first
                         ? COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE
                         : COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE),
        // The oldest runtime the client can use, so that the engine's own compatibility check
        // agrees with the client's.
        target_version_(widen(to_string(kOldestUsableRuntime))) {}

  // Each interface has its own base subobject, so the casts matter: returning plain `this` for
  // either could give the wrong vtable. IUnknown is answered through the first interface every
  // time, because COM compares IUnknown pointers to tell whether two references are the same
  // object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, __uuidof(IUnknown)) ||
        IsEqualGUID(iid, __uuidof(ICoreWebView2EnvironmentOptions))) {
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    } else if (IsEqualGUID(iid, __uuidof(ICoreWebView2EnvironmentOptions7))) {
      *out = static_cast<ICoreWebView2EnvironmentOptions7*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // The pointer handed out carries its own reference, which the receiver releases. A refused
    // interface adds none and leaves *out null.
    AddRef();
    return S_OK;
  }

  // ICoreWebView2EnvironmentOptions. What the engine sets on it is kept, as the interface
  // promises; nothing in the client sets anything after creation.
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    // Null is stored as empty, since assigning a null pointer to a std::wstring is undefined. The
    // setters for the language and the version do the same.
    arguments_ = value != nullptr ? value : L"";
    return S_OK;
  }
  // Empty: the language of the player's Windows.
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copy_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

  // ICoreWebView2EnvironmentOptions7
  HRESULT STDMETHODCALLTYPE
  get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) override {
    if (value == nullptr) return E_POINTER;
    *value = search_kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) override {
    search_kind_ = value;
    return S_OK;
  }
  // Every channel may be searched, as without options.
  HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) override {
    if (value == nullptr) return E_POINTER;
    *value = channels_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) override {
    channels_ = value;
    return S_OK;
  }

 private:
  std::wstring arguments_;
  std::wstring language_;
  COREWEBVIEW2_CHANNEL_SEARCH_KIND search_kind_;
  std::wstring target_version_;
  BOOL single_sign_on_ = FALSE;
  // Channels are bit flags, and the cast turns their OR back into the enum type that the getter
  // returns.
  COREWEBVIEW2_RELEASE_CHANNELS channels_ = static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(
      COREWEBVIEW2_RELEASE_CHANNELS_STABLE | COREWEBVIEW2_RELEASE_CHANNELS_BETA |
      COREWEBVIEW2_RELEASE_CHANNELS_DEV | COREWEBVIEW2_RELEASE_CHANNELS_CANARY);
};

}  // namespace

// With default EngineOptions the object still reports the oldest usable runtime, the most stable
// channel first and no single sign-on.
Ref<ICoreWebView2EnvironmentOptions> make_environment_options(const EngineOptions& options) {
  return Ref<ICoreWebView2EnvironmentOptions>(new Options(options));
}

}  // namespace velkaris::shell::win32
