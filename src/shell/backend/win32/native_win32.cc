/*
 * Gives a caller's function access to the web view's muting through three nested wrappers, each
 * created on request and stored inside the one before. The pointers handed out are therefore good
 * only until with_native_webview returns, or until the same getter is called again and replaces
 * its object. A null controller is passed down as null views, so that set_muted only records the
 * wish in the caller's optional.
 */
#include "shell/backend/win32/native_win32.h"

#include "shell/backend/win32/com.h"
#include "shell/backend/win32/webview_state.h"

namespace velkaris::shell::win32::webview {
namespace {

class NativeAudioImpl final : public NativeAudio {
 public:
  // No `view` while the engine is rebuilt: the muting waits for the new one.
  NativeAudioImpl(ICoreWebView2_8* view, std::optional<bool>* muted) : view_(view), muted_(muted) {}
  Result<void> set_muted(bool muted) override {
    if (view_ == nullptr) {
      *muted_ = muted;
      return success();
    }
    const HRESULT result = view_->put_IsMuted(muted ? TRUE : FALSE);
    // On failure the recorded value stays as it was, so it does not claim a muting the engine
    // refused.
    if (FAILED(result)) return make_error(describe("cannot set IsMuted", result));
    *muted_ = muted;
    return success();
  }

 private:
  // Not owned: the reference is held by audio_view_ in NativeCoreViewImpl.
  ICoreWebView2_8* view_;
  std::optional<bool>* muted_;
};

class NativeCoreViewImpl final : public NativeCoreView {
 public:
  NativeCoreViewImpl(ICoreWebView2* view, std::optional<bool>* muted)
      : view_(view), muted_(muted) {}
  Result<NativeAudio*> audio() override {
    if (view_ == nullptr) {
      audio_.emplace(nullptr, muted_);
      return &*audio_;
    }
    // IsMuted belongs to the ICoreWebView2_8 interface, which an older runtime may not offer.
    audio_view_ = Ref<ICoreWebView2_8>::query(view_);
    if (!audio_view_) {
      return make_error("the web view cannot be muted (no ICoreWebView2_8)");
    }
    audio_.emplace(audio_view_.get(), muted_);
    return &*audio_;
  }

 private:
  ICoreWebView2* view_;
  std::optional<bool>* muted_;
  Ref<ICoreWebView2_8> audio_view_;
  std::optional<NativeAudioImpl> audio_;
};

class NativeWebViewImpl final : public NativeWebView {
 public:
  NativeWebViewImpl(ICoreWebView2Controller* controller, std::optional<bool>* muted)
      : controller_(controller), muted_(muted) {}
  Result<NativeCoreView*> core_view() override {
    if (controller_ == nullptr) {
      core_.emplace(nullptr, muted_);
      return &*core_;
    }
    if (FAILED(controller_->get_CoreWebView2(view_.out())) || !view_) {
      return make_error("the controller has no core web view");
    }
    core_.emplace(view_.get(), muted_);
    return &*core_;
  }

 private:
  ICoreWebView2Controller* controller_;
  std::optional<bool>* muted_;
  // Keeps the core view alive for core_, which holds a plain pointer to it; declared first, it is
  // destroyed after core_.
  Ref<ICoreWebView2> view_;
  std::optional<NativeCoreViewImpl> core_;
};

}  // namespace

void with_native_webview(ICoreWebView2Controller* controller, std::optional<bool>* muted,
                         const std::function<void(NativeWebView&)>& function) {
  NativeWebViewImpl native(controller, muted);
  function(native);
}

}  // namespace velkaris::shell::win32::webview
