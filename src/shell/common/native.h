// The engine objects behind a web view, for the few things the shell does not wrap.
//
// WebView::with_native() hands a NativeWebView to a function on the event-loop thread. Each
// step down mirrors the engine's own: the controller, its core view, and the core view's audio
// interface, each of which can fail on its own (an old engine lacks the audio interface).
#pragma once

#include "shell/common/result.h"

namespace velkaris::shell {

class NativeAudio {
 public:
  virtual ~NativeAudio() = default;
  virtual Result<void> set_muted(bool muted) = 0;
};

class NativeCoreView {
 public:
  virtual ~NativeCoreView() = default;
  // The interface that carries the muted state; nullptr when the engine does not offer it.
  virtual Result<NativeAudio*> audio() = 0;
};

class NativeWebView {
 public:
  virtual ~NativeWebView() = default;
  virtual Result<NativeCoreView*> core_view() = 0;
};

}  // namespace velkaris::shell
