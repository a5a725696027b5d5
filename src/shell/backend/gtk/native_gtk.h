// The WebKitGTK objects behind NativeWebView, for code built only with the gtk backend.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/common/native.h"

namespace velkaris::shell::gtk {

class NativeAudioGtk final : public NativeAudio {
 public:
  explicit NativeAudioGtk(WebKitWebView* view) : view_(view) {}
  Result<void> set_muted(bool muted) override;

 private:
  WebKitWebView* view_;
};

// WebKitGTK has no controller/core split: both steps lead to the one WebKitWebView.
class NativeCoreViewGtk final : public NativeCoreView {
 public:
  explicit NativeCoreViewGtk(WebKitWebView* view) : audio_(view) {}
  Result<NativeAudio*> audio() override { return static_cast<NativeAudio*>(&audio_); }

 private:
  NativeAudioGtk audio_;
};

class NativeWebViewGtk final : public NativeWebView {
 public:
  explicit NativeWebViewGtk(WebKitWebView* view) : view_(view), core_(view) {}
  Result<NativeCoreView*> core_view() override { return static_cast<NativeCoreView*>(&core_); }
  WebKitWebView* webkit_view() const { return view_; }

 private:
  WebKitWebView* view_;
  NativeCoreViewGtk core_;
};

}  // namespace velkaris::shell::gtk
