/*
 * Helpers around one page's shared State: deferring work to the loop, wording an error code,
 * choosing the address that stands for the page, and starting a script.
 */
#include "shell/backend/win32/webview_state.h"

#include <cstdio>
#include <utility>

#include "shell/support/windows_text.h"

namespace velkaris::shell::win32::webview {

void later(State& state, std::function<void(State&)> work) {
  state.loop->post([weak = state.self, work = std::move(work)] {
    // The lock keeps the state alive while `work` runs; `closed` is tested too, since a closed
    // page's state may still be held elsewhere.
    if (auto locked = weak.lock(); locked && !locked->closed) work(*locked);
  });
}

std::string describe(std::string_view what, HRESULT result) {
  // "0x", eight digits and the terminator take 11 of the 16.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " (error " + code + ")";
}

std::string source_of(State& state) {
  LPWSTR source = nullptr;
  if (state.view && SUCCEEDED(state.view->get_Source(&source))) {
    std::string url = narrow(take_string(source));
    // An empty source falls through to `pending_url`, as a failed call does.
    if (!url.empty()) return url;
  }
  return state.pending_url;
}

std::string page_address(State& state) {
  return state.crash_page_shown || state.crash_page_loading ? state.crash_return_address
                                                            : source_of(state);
}

HRESULT run_script(ICoreWebView2& view, std::wstring_view script) {
  auto ignore = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
      [](HRESULT, LPCWSTR) { return S_OK; });
  // A string_view need not end in a null, so a terminated copy is passed.
  return view.ExecuteScript(std::wstring(script).c_str(), ignore.get());
}

}  // namespace velkaris::shell::win32::webview
