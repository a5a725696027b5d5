#include "shell/backend/win32/profile.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/backend/win32/page_bridge.h"
#include "shell/common/fatal.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32::webview {
namespace {

// Hexadecimal AARRGGBB: the engine's default background for every controller of the process.
constexpr wchar_t kBackgroundVariable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
// How long a rebuild waits for the lost browser process to release the profile before it starts
// the new engine anyway; how often, and after what pauses, a rebuild that fails is tried again
// before the player is told.
constexpr unsigned kBrowserExitWaitMs = 10000;
constexpr int kMaxFailedRebuilds = 3;
constexpr unsigned kRebuildRetryMs[kMaxFailedRebuilds] = {1000, 3000, 9000};
// How long the exit waits for the engines' browser processes.
constexpr DWORD kExitWaitMs = 5000;

// The pages alive, for close_engines().
std::vector<std::weak_ptr<State>>& live_pages() {
  static std::vector<std::weak_ptr<State>> pages;
  return pages;
}

void start(const std::shared_ptr<State>& state);

// A new engine for the lost one, on the runtime installed now (a silent update may have removed
// the version found at the start; Microsoft's loader and the client's own search both pick the
// current one).
void rebuild_engine(State& state) {
  state.environment.reset();
  auto engine = find_webview2_engine();
  if (auto* failure = std::get_if<RuntimeFailure>(&engine)) {
    state.runtime_failure = *failure;
    finish_creation(state);
    return;
  }
  state.engine = std::get<WebView2Engine>(std::move(engine));
  state.browser_exited = false;
  if (auto locked = state.self.lock()) start(locked);
}

// Tells the state when the environment's browser process has exited and released the profile.
void watch_browser_exit(State& state, ICoreWebView2Environment* environment) {
  auto watched = Ref<ICoreWebView2Environment5>::query(environment);
  state.browser_exit_watched = static_cast<bool>(watched);
  if (!watched) return;
  EventRegistrationToken token{};
  auto exited = make_handler<ICoreWebView2BrowserProcessExitedEventHandler>(
      [weak = state.self](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
        auto locked = weak.lock();
        if (!locked) return S_OK;
        locked->browser_exited = true;
        if (locked->exit_signal != nullptr) SetEvent(locked->exit_signal);
        if (locked->closed) return S_OK;
        if (std::exchange(locked->awaiting_browser_exit, false)) {
          later(*locked, [](State& page) { rebuild_engine(page); });
        }
        return S_OK;
      });
  watched->add_BrowserProcessExited(exited.get(), &token);
}

// The engine refused to start: the player is told why (see end_for_runtime_failure()).
void fail_engine(State& state, std::string_view what, HRESULT result) {
  RuntimeFailure failure;
  failure.kind = classify_engine_failure(static_cast<std::uint32_t>(result));
  failure.hresult = static_cast<std::uint32_t>(result);
  failure.reason =
      describe(std::string(what) + ": " + std::string(summary_of(failure.kind)), result);
  failure.profile_folder = narrow(state.engine->user_data_folder(state.profile_dir));
  state.runtime_failure = std::move(failure);
  finish_creation(state);
}

// The engine paints this before the first page, and between pages, instead of white. Set for
// the process before the environment starts: a colour set on the controller afterwards comes
// too late for the engine's first frames. One already set (by the player) is left alone.
void use_dark_background() {
  if (GetEnvironmentVariableW(kBackgroundVariable, nullptr, 0) != 0) return;
  wchar_t value[16];
  std::swprintf(value, 16, L"%02X%02X%02X%02X", kBackground.A, kBackground.R, kBackground.G,
                kBackground.B);
  SetEnvironmentVariableW(kBackgroundVariable, value);
}

// Creates the environment and then the controller, asynchronously; finish_creation() when done.
void start(const std::shared_ptr<State>& state) {
  auto on_controller = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [weak = std::weak_ptr<State>(state)](HRESULT result, ICoreWebView2Controller* created) {
        auto state = weak.lock();
        if (!state || state->closed) return S_OK;
        if (FAILED(result) && classify_engine_failure(static_cast<std::uint32_t>(result)) !=
                                  RuntimeFailureKind::kOther) {
          fail_engine(*state, "cannot create the web view", result);
          return S_OK;
        }
        if (FAILED(result) || created == nullptr) {
          state->failure = describe("cannot create the web view", result);
        } else {
          // Once set up, the creation is done when the page scripts are in place
          // (add_scripts_then_navigate()).
          if (attach(*state, created)) return S_OK;
        }
        finish_creation(*state);
        return S_OK;
      });
  auto on_environment = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [weak = std::weak_ptr<State>(state), on_controller](HRESULT result,
                                                          ICoreWebView2Environment* created) {
        auto state = weak.lock();
        if (!state || state->closed) return S_OK;
        if (FAILED(result) || created == nullptr) {
          fail_engine(*state, "the WebView2 environment cannot be created",
                      created == nullptr && SUCCEEDED(result) ? E_POINTER : result);
          return S_OK;
        }
        state->environment = Ref<ICoreWebView2Environment>::share(created);
        watch_browser_exit(*state, created);
        const HRESULT started =
            state->environment->CreateCoreWebView2Controller(state->parent, on_controller.get());
        if (FAILED(started)) {
          state->failure = describe("cannot create the web view", started);
          finish_creation(*state);
        }
        return S_OK;
      });
  use_dark_background();
  const HRESULT started =
      state->engine->create_environment(state->profile_dir, on_environment.get());
  if (FAILED(started)) fail_engine(*state, "the WebView2 environment cannot be created", started);
}

}  // namespace

void finish_creation(State& state) {
  if (state.created != nullptr) {
    SetEvent(state.created);
    return;
  }
  if (!state.runtime_failure && state.failure.empty()) return;
  // A rebuild that failed is tried again a few times (the runtime may be in the middle of an
  // update, the old browser process slow to go) before the player is told.
  if (state.failed_rebuilds < kMaxFailedRebuilds) {
    const unsigned pause = kRebuildRetryMs[state.failed_rebuilds++];
    write_standard_error(
        program_message("the web engine could not be started again (" +
                        (state.runtime_failure ? state.runtime_failure->reason : state.failure) +
                        "); trying again in " + std::to_string(pause / 1000) + " s\n"));
    state.runtime_failure.reset();
    state.failure.clear();
    state.loop->post_after(pause, [weak = state.self] {
      if (auto locked = weak.lock(); locked && !locked->closed) rebuild_engine(*locked);
    });
    return;
  }
  RuntimeFailure failure = state.runtime_failure.value_or(
      RuntimeFailure{RuntimeFailureKind::kOther, 0, state.failure, {}});
  later(state, [failure](State& s) { end_for_runtime_failure(failure, *s.app_config, *s.loop); });
}

void engine_lost(State& state) {
  forget_document(state);
  const std::string address = page_address(state);
  if (!address.empty()) state.start_url = widen(address);
  state.crash_page_loading = state.crash_page_shown = false;
  state.rebuilding = true;
  later(state, [address](State& s) {
    write_standard_error(
        program_message("the web engine of " + address + " stopped; starting it again\n"));
    if (s.controller) s.controller->Close();
    s.view.reset();
    s.controller.reset();
    // An engine that cannot tell of its browser process's exit (before ICoreWebView2Environment5)
    // is replaced at once.
    if (s.browser_exited || !s.browser_exit_watched) {
      rebuild_engine(s);
      return;
    }
    s.awaiting_browser_exit = true;
    s.loop->post_after(kBrowserExitWaitMs, [weak = s.self] {
      auto locked = weak.lock();
      if (!locked || locked->closed || !std::exchange(locked->awaiting_browser_exit, false)) return;
      write_standard_error(program_message(
          "the lost web engine has not released its profile; starting the new one all the "
          "same\n"));
      rebuild_engine(*locked);
    });
  });
}

void start_first_engine(const std::shared_ptr<State>& state) {
  std::erase_if(live_pages(), [](const std::weak_ptr<State>& page) { return page.expired(); });
  live_pages().push_back(state);
  // Wait here (still dispatching) so that the page is loading when the window is handed over;
  // not for ever (see kEngineStartLimitSeconds). An engine that answers after that finds the
  // page closed, and the program ending.
  state->created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  start(state);
  const bool answered =
      state->loop->wait_dispatching(state->created, kEngineStartLimitSeconds * 1000);
  CloseHandle(state->created);
  state->created = nullptr;
  if (!answered) {
    state->closed = true;
    RuntimeFailure failure;
    failure.kind = RuntimeFailureKind::kNoAnswer;
    failure.reason = "the WebView2 engine did not finish starting within " +
                     std::to_string(kEngineStartLimitSeconds) + " s";
    failure.profile_folder = narrow(state->engine->user_data_folder(state->profile_dir));
    end_for_runtime_failure(failure, *state->app_config, *state->loop);
  }

  if (state->runtime_failure) {
    end_for_runtime_failure(*state->runtime_failure, *state->app_config, *state->loop);
  }
}

void close_engines(MessageLoop& loop) {
  const ULONGLONG deadline = GetTickCount64() + kExitWaitMs;
  for (const std::weak_ptr<State>& weak : live_pages()) {
    auto state = weak.lock();
    if (!state || !state->controller) continue;
    state->closed = true;
    // An engine that cannot tell of its browser process's end is only closed.
    const bool told = state->browser_exit_watched;
    HANDLE exited = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state->exit_signal = exited;
    state->controller->Close();
    const ULONGLONG now = GetTickCount64();
    if (told && !state->browser_exited && exited != nullptr && now < deadline &&
        !loop.wait_before_exit(exited, static_cast<DWORD>(deadline - now))) {
      write_standard_error(program_message("the web engine has not ended within " +
                                           std::to_string(kExitWaitMs / 1000) +
                                           " s of its closing; exiting all the same\n"));
    }
    state->exit_signal = nullptr;
    if (exited != nullptr) CloseHandle(exited);
  }
}

}  // namespace velkaris::shell::win32::webview
