// What one game window's WebView2 page keeps, shared by the files that look after it: the view
// and its events (webview.cc), the engine on its profile (profile.cc), the host bridge and the
// local origin (page_bridge.cc). Everything here runs on the UI thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/backend/win32/com.h"
#include "shell/backend/win32/loop.h"
#include "shell/backend/win32/missing_runtime.h"
#include "shell/backend/win32/network_watch.h"
#include "shell/backend/win32/webview2_loader.h"
#include "shell/common/bridge_call.h"
#include "shell/policy/page_permissions.h"
#include "shell/support/crash_recovery.h"
#include "shell/support/load_failure.h"

namespace velkaris::shell::win32::webview {

class TopFrame;

// The page's background until its first paint: the game's own dark colour, no white flash.
inline constexpr COREWEBVIEW2_COLOR kBackground{255, 0x12, 0x12, 0x16};

// Everything the engine's callbacks need; they hold it weakly, so a callback that arrives after
// the window has gone does nothing.
struct State {
  std::weak_ptr<State> self;
  std::string label;
  std::string window_label;
  EventSink* sink = nullptr;
  MessageLoop* loop = nullptr;
  HWND parent = nullptr;
  std::wstring profile_dir;
  std::vector<std::wstring> init_scripts;
  // Decides what the pages ask of the engine itself (PermissionRequested).
  std::shared_ptr<const PagePermissionPolicy> page_permissions;
  std::wstring start_url;
  bool devtools = false;
  std::optional<WebView2Engine> engine;

  Ref<ICoreWebView2Environment> environment;
  Ref<ICoreWebView2Controller> controller;
  Ref<ICoreWebView2> view;
  std::string pending_url;

  // The document the view shows, as the bridge knows it. `document` counts the documents shown
  // (a new one at each ContentLoading, and when a renderer or the whole engine is lost). Each
  // document's page script makes a token of its own that its every message carries, and keeps
  // to the messages that carry it (see bridge_transport_script()); which token is the shown
  // document's the host learns from the answer to `query`, a nonce of the document's own posted
  // to the view after the document began, which no document gone before can have received:
  // `token` once it has. `channel` is the document's end of the bridge, kept while it is shown
  // so that its event listeners last as long as it does.
  std::uint64_t document = 0;
  std::string query;
  std::string token;
  std::shared_ptr<TopFrame> channel;
  // Calls whose document is not known yet (their token is not the shown document's): run once
  // their token turns out to be the shown document's, dropped once another one does.
  std::vector<std::pair<std::string, bridge::BridgeCall>> waiting;
  std::size_t waiting_bytes = 0;
  // What was posted to the document holding `sent_token`, by sequence number, until the document
  // tells it has it: posted again once the view has no navigation pending, as the engine drops
  // what is posted while one is (see page_bridge.cc).
  std::string sent_token;
  std::uint64_t next_sequence = 1;
  std::deque<std::pair<std::uint64_t, std::string>> sent;
  std::size_t sent_bytes = 0;
  // Top-level navigations started and not yet ended (by a new document or by completing), in
  // the order they started.
  std::vector<std::uint64_t> navigations;
  // Set while the first creation is awaited: a failure then, or why the engine cannot start
  // at all (which ends the program with a dialog for the player).
  std::string failure;
  std::optional<RuntimeFailure> runtime_failure;
  HANDLE created = nullptr;
  // The application's name and words, for the crash page and the dialog of an engine that
  // cannot start; the runtime keeps them for as long as it has windows.
  const AppConfig* app_config = nullptr;
  // The last muting asked for: a rebuilt engine starts with its sound on, so it is applied
  // again then, once its first page has loaded (set before, the engine does not keep it).
  std::optional<bool> muted;
  // From the loss of the engine until the rebuilt one has loaded its first page: what the
  // application asks of the page meanwhile (the tray's refresh, muting, the address) is kept
  // for the new engine instead of failing for want of one.
  bool rebuilding = false;
  std::vector<std::string> scripts_after_rebuild;
  // An element of the page is full screen; the window follows it (PageContext).
  bool element_fullscreen = false;
  std::function<void(bool)> on_element_fullscreen;
  // The lost engine's browser process has let go of the profile (BrowserProcessExited); until
  // then a new engine on the same profile would meet it still there. `awaiting_browser_exit`
  // while the rebuild waits for it.
  bool browser_exited = false;
  bool awaiting_browser_exit = false;
  // The engine tells of that exit (ICoreWebView2Environment5, watched by watch_browser_exit()).
  bool browser_exit_watched = false;
  // Rebuilds in a row that failed to start; reset once a rebuilt engine has loaded its page.
  int failed_rebuilds = 0;
  // Set as the program exits, once the engine has been closed: signalled at BrowserProcessExited.
  HANDLE exit_signal = nullptr;
  // The page is being destroyed with its window: what the engine raises while it closes is not
  // reported, since the application has let go of the window already.
  bool closed = false;

  // Renderers lost or hung: reloaded, or after repeated crashes replaced by the message page,
  // which is not at the page's address (NavigateToString shows it at about:blank) and so leads
  // back to `crash_return_address` itself. `crash_page_loading` until it commits, then
  // `crash_page_shown` until the next document.
  CrashRecovery crash_recovery;
  HangWatch hang_watch;
  bool hang_told = false;
  std::string crash_return_address;
  bool crash_page_loading = false;
  bool crash_page_shown = false;

  // The message page stands for a page that could not be loaded (`crash_return_address`), for
  // the reason `load_failure`, until a page of a site's own has loaded. The page is tried again
  // by itself after `retry_backoff`'s waits and soon after the network changes; only the try
  // scheduled last runs (`retry_generation`). `failure_quiet` while the message page is put up
  // again for the address it already stood for: nothing the application sees has changed, so
  // no page load is reported. `site_document`: the last navigation that brought a document of
  // its site's (not the engine's error page), whose failure later on leaves that document be;
  // `error_page_navigation` the last that brought the engine's error page, reported never.
  std::optional<LoadFailure> load_failure;
  RetryBackoff retry_backoff;
  std::uint64_t retry_generation = 0;
  bool retry_soon = false;
  bool failure_quiet = false;
  std::uint64_t site_document = 0;
  std::uint64_t error_page_navigation = 0;
  std::unique_ptr<NetworkWatch> network_watch;
};

// Runs `work` from the loop, after the engine's handler that asked for it has returned.
// WebView2 supports neither a nested message loop nor modal UI inside its event handlers, and
// what the application does with an event (a page's dialog, the game page's pause) needs both.
// Nothing runs for a page that has gone meanwhile.
void later(State& state, std::function<void(State&)> work);

// "what (error 0x80004005)".
std::string describe(std::string_view what, HRESULT result);

// The address the view shows, or while it has none yet the one it is navigating to.
std::string source_of(State& state);

// The page's own address: the one the message page stands in for while it is shown.
std::string page_address(State& state);

// Runs `script` in the document the view shows, not waiting for its result. (The engine is given
// a handler even where nothing waits for the answer.)
HRESULT run_script(ICoreWebView2& view, std::wstring_view script);

// Sets the view up and starts on its first page; false when it cannot be set up (the failure is
// in `state`), and the creation is then not yet finished (webview.cc).
bool attach(State& state, ICoreWebView2Controller* created);

}  // namespace velkaris::shell::win32::webview
