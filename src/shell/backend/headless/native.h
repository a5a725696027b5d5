// The engine objects behind a headless web view: they carry the muted state of the window's
// page and fail where the test told them to. Internal to the headless backend.
#pragma once

#include <memory>
#include <string>

#include "shell/backend/headless/state.h"
#include "shell/common/native.h"

namespace velkaris::shell::headless {

class HeadlessNativeAudio final : public NativeAudio {
 public:
  HeadlessNativeAudio(std::shared_ptr<Platform::State> state, std::string label)
      : state_(std::move(state)), label_(std::move(label)) {}
  Result<void> set_muted(bool muted) override;

 private:
  std::shared_ptr<Platform::State> state_;
  std::string label_;
};

class HeadlessNativeCoreView final : public NativeCoreView {
 public:
  HeadlessNativeCoreView(std::shared_ptr<Platform::State> state, std::string label)
      : state_(state), audio_(std::move(state), std::move(label)) {}
  Result<NativeAudio*> audio() override;

 private:
  std::shared_ptr<Platform::State> state_;
  HeadlessNativeAudio audio_;
};

class HeadlessNativeWebView final : public NativeWebView {
 public:
  HeadlessNativeWebView(std::shared_ptr<Platform::State> state, std::string label)
      : state_(state), core_(std::move(state), std::move(label)) {}
  Result<NativeCoreView*> core_view() override;

 private:
  std::shared_ptr<Platform::State> state_;
  HeadlessNativeCoreView core_;
};

}  // namespace velkaris::shell::headless
