/*
 * Walks the chain from web view to core view to audio, where each step locks the shared state and
 * can fail on its own flag. The pointers returned lead to members, so they last as long as the
 * object asked.
 */
#include "shell/backend/headless/native.h"

namespace velkaris::shell::headless {

Result<void> HeadlessNativeAudio::set_muted(bool muted) {
  std::lock_guard lock(state_->mutex);
  if (auto failure =
          state_->record_call("native.set_muted", label_ + (muted ? " true" : " false"))) {
    return *failure;
  }
  if (state_->set_muted_fails) return make_error("setting the muted state failed");
  WindowState* window = state_->live_window(label_);
  if (!window) return make_error("the web view \"" + label_ + "\" is gone");
  window->muted = muted;
  return success();
}

Result<NativeAudio*> HeadlessNativeCoreView::audio() {
  std::lock_guard lock(state_->mutex);
  if (state_->native_audio_fails) return make_error("the audio interface could not be queried");
  // Null here is a successful answer, so the caller has to test for it apart from an error.
  if (state_->native_audio_missing) return static_cast<NativeAudio*>(nullptr);
  return static_cast<NativeAudio*>(&audio_);
}

Result<NativeCoreView*> HeadlessNativeWebView::core_view() {
  std::lock_guard lock(state_->mutex);
  if (state_->native_core_view_fails) return make_error("the core web view is not available");
  return static_cast<NativeCoreView*>(&core_);
}

}  // namespace velkaris::shell::headless
