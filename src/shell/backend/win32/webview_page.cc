#include "shell/backend/win32/webview_page.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "shell/backend/win32/com.h"
#include "shell/backend/win32/missing_runtime.h"
#include "shell/backend/win32/webview2_loader.h"
#include "shell/common/bridge_call.h"
#include "shell/common/fatal.h"
#include "shell/policy/local_origin.h"
#include "shell/policy/page_permissions.h"
#include "shell/support/crash_recovery.h"
#include "shell/support/windows_text.h"
#include "url/url.h"

namespace velkaris::shell::win32 {
namespace {

// The page's background until its first paint: the game's own dark colour, no white flash.
constexpr COREWEBVIEW2_COLOR kBackground{255, 0x12, 0x12, 0x16};
// Hexadecimal AARRGGBB: the engine's default background for every controller of the process.
constexpr wchar_t kBackgroundVariable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
constexpr wchar_t kLocalFilter[] = L"http://velkaris.localhost/*";
// What may wait for a document while the view navigates away from it (see TopFrame).
constexpr std::size_t kMaxHeldMessages = 10000;
constexpr std::size_t kMaxHeldBytes = 128 * 1024 * 1024;
// How long a rebuild waits for the lost browser process to release the profile before it starts
// the new engine anyway; how often, and after what pauses, a rebuild that fails is tried again
// before the player is told.
constexpr unsigned kBrowserExitWaitMs = 10000;
constexpr int kMaxFailedRebuilds = 3;
constexpr unsigned kRebuildRetryMs[kMaxFailedRebuilds] = {1000, 3000, 9000};

std::string describe(std::string_view what, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " (error " + code + ")";
}

const wchar_t* reason_phrase(int status) {
  switch (status) {
    case 200:
      return L"OK";
    case 404:
      return L"Not Found";
    case 500:
      return L"Internal Server Error";
    default:
      return status >= 200 && status < 300 ? L"OK" : L"Error";
  }
}

class TopFrame;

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

  // The document the view shows. `document` counts the documents shown (a new one at each
  // ContentLoading, and when a renderer or the whole engine is lost); `document_key` tells its
  // messages from late ones of earlier documents (see document_key_of()); `channel` is its end of
  // the bridge, kept while it is shown so that its event listeners last as long as it does.
  std::uint64_t document = 0;
  std::string document_key;
  std::shared_ptr<TopFrame> channel;
  // Top-level navigations started and not yet ended (by a new document or by completing), in
  // the order they started. While any is pending, the renderer may already have committed the
  // next document, so what is sent for the current one waits in `held`.
  std::vector<std::uint64_t> navigations;
  std::vector<std::string> held;
  std::size_t held_bytes = 0;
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
};

// Runs `work` from the loop, after the engine's handler that asked for it has returned.
// WebView2 supports neither a nested message loop nor modal UI inside its event handlers, and
// what the application does with an event (a page's dialog, the game page's pause) needs both.
// Nothing runs for a page that has gone meanwhile.
void later(State& state, std::function<void(State&)> work) {
  state.loop->post([weak = state.self, work = std::move(work)] {
    if (auto locked = weak.lock(); locked && !locked->closed) work(*locked);
  });
}

void start(const std::shared_ptr<State>& state);
void rebuild_engine(State& state);

// The engine is ready, or could not be made. The first creation is waited for; a rebuilt engine
// that cannot start leaves the window without its page, which the player is told as at the
// start.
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

std::string source_of(State& state) {
  LPWSTR source = nullptr;
  if (state.view && SUCCEEDED(state.view->get_Source(&source))) {
    std::string url = narrow(take_string(source));
    if (!url.empty()) return url;
  }
  return state.pending_url;
}

// The page's own address: the one the message page stands in for while it is shown.
std::string page_address(State& state) {
  return state.crash_page_shown || state.crash_page_loading ? state.crash_return_address
                                                            : source_of(state);
}

// What tells the documents the view shows apart, as far as an address can: its origin (which
// same-document navigations cannot change), or for an opaque origin the address without its
// fragment. Empty for an address that does not parse, which matches nothing.
std::string document_key_of(std::string_view address) {
  const std::optional<url::Url> url = url::Url::parse(address);
  if (!url) return {};
  std::string origin = url->origin();
  if (origin != "null") return origin;
  const std::string& href = url->href();
  return href.substr(0, href.find('#'));
}

void post_to_page(State& state, const std::string& message) {
  state.view->PostWebMessageAsString(widen(message).c_str());
}

// The document the view showed is gone: whatever waited for it is dropped, and its channel with
// its event listeners goes. `key` is the next one's (empty while none has begun).
void replace_document(State& state, std::string key) {
  ++state.document;
  state.document_key = std::move(key);
  state.channel.reset();
  state.held.clear();
  state.held_bytes = 0;
}

// The document is gone, or about to be reloaded: nothing more reaches it, calls of its still
// waiting are refused, and its navigations end with it. No document counts as shown until the
// next one begins.
void forget_document(State& state) {
  replace_document(state, {});
  state.navigations.clear();
}

void navigation_started(State& state, std::uint64_t id) {
  if (std::find(state.navigations.begin(), state.navigations.end(), id) ==
      state.navigations.end()) {
    state.navigations.push_back(id);  // a redirect keeps its navigation's id
  }
}

// Navigation `id` committed a new document; any that started before it can no longer commit.
void navigation_committed(State& state, std::uint64_t id) {
  auto found = std::find(state.navigations.begin(), state.navigations.end(), id);
  if (found == state.navigations.end()) return;
  state.navigations.erase(state.navigations.begin(), found + 1);
}

// Navigation `id` ended. Once none is pending, the document that stayed gets what waited for
// it, in order.
void navigation_ended(State& state, std::uint64_t id) {
  std::erase(state.navigations, id);
  if (!state.navigations.empty() || state.held.empty()) return;
  std::vector<std::string> held = std::move(state.held);
  state.held.clear();
  state.held_bytes = 0;
  for (const std::string& message : held) {
    if (state.view) post_to_page(state, message);
  }
}

// The top-level document a call came from. WebView2 gives no handle on a document, and
// PostWebMessageAsString posts to whatever document the view shows when the message gets
// there, so the channel judges by the view's navigation events: a message for the current
// document goes out at once while no top-level navigation is pending, waits while one is (the
// renderer may have committed the next document before the host hears of it), and is dropped
// once another document has replaced this one.
class TopFrame final : public bridge::FrameChannel {
 public:
  // No `document`: a document the view no longer shows.
  TopFrame(std::weak_ptr<State> state, std::optional<std::uint64_t> document)
      : state_(std::move(state)), document_(document) {}
  void transmit(std::string message) override {
    auto state = state_.lock();
    if (!state || !state->view || !current_in(*state)) return;
    if (state->navigations.empty()) {
      post_to_page(*state, message);
      return;
    }
    // A page that floods calls while its navigation hangs gets no answer beyond these bounds.
    if (state->held.size() >= kMaxHeldMessages ||
        message.size() > kMaxHeldBytes - state->held_bytes) {
      return;
    }
    state->held_bytes += message.size();
    state->held.push_back(std::move(message));
  }
  bool current() const override {
    auto state = state_.lock();
    return state && current_in(*state);
  }

 private:
  bool current_in(const State& state) const { return document_ == state.document; }

  std::weak_ptr<State> state_;
  std::optional<std::uint64_t> document_;
};

// Registers a handler of the interface `Handler` through the view's `add` method, holding the
// state weakly. The function reads what it needs from the event's arguments (valid only while it
// runs) and leaves the rest to later().
template <class Handler, class Args>
void on_event(State& state, HRESULT (ICoreWebView2::*add)(Handler*, EventRegistrationToken*),
              std::function<void(State&, Args*)> function) {
  EventRegistrationToken token{};
  auto handler = make_handler<Handler>(
      [weak = state.self, function = std::move(function)](ICoreWebView2*, Args* args) {
        if (auto locked = weak.lock(); locked && !locked->closed) function(*locked, args);
        return S_OK;
      });
  (state.view.get()->*add)(handler.get(), &token);
}

PagePermission permission_of(COREWEBVIEW2_PERMISSION_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
      return PagePermission::kMicrophone;
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
      return PagePermission::kCamera;
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION:
      return PagePermission::kGeolocation;
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS:
      return PagePermission::kNotifications;
    case COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS:
      return PagePermission::kSensors;
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ:
      return PagePermission::kClipboardRead;
    case COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS:
      return PagePermission::kAutomaticDownloads;
    case COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE:
      return PagePermission::kFileAccess;
    case COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY:
      return PagePermission::kAutoplay;
    case COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS:
      return PagePermission::kLocalFonts;
    case COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES:
      return PagePermission::kMidiSysex;
    case COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT:
      return PagePermission::kWindowManagement;
    case COREWEBVIEW2_PERMISSION_KIND_PERSISTENT_STORAGE:
      return PagePermission::kPersistentStorage;
    default:
      // UNKNOWN_PERMISSION, and kinds of runtimes newer than the SDK: denied.
      return PagePermission::kUnknown;
  }
}

// Answered inside the event, with no prompt and no deferral. The requester is the frame the
// engine names (its document's address), the page around it the view's top-level document.
void answer_permission(State& state, ICoreWebView2PermissionRequestedEventArgs* args) {
  LPWSTR uri = nullptr;
  std::string requesting_url;
  if (SUCCEEDED(args->get_Uri(&uri))) requesting_url = narrow(take_string(uri));
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  if (FAILED(args->get_PermissionKind(&kind)))
    kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  const std::string page = source_of(state);
  const bool granted = state.page_permissions->allows(
      PagePermissionRequest{permission_of(kind), requesting_url, page}, bridge::kHttpLocalOrigin);
  // An answer kept in the profile would become the engine's own default, and the engine may
  // then stop asking: the policy of a later build would not reach that profile's pages.
  if (auto kept = Ref<ICoreWebView2PermissionRequestedEventArgs3>::query(args)) {
    kept->put_SavesInProfile(FALSE);
  }
  args->put_State(granted ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                          : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// The answer to a request for the local origin: its file, or 404 for what the filter let through
// but is not the exact local host (a user name, another port), which must not reach the network.
LocalResponse local_answer(State& state, std::string_view address) {
  const std::optional<url::Url> url = url::Url::parse(address);
  if (!url || !bridge::is_local_page(*url, bridge::kHttpLocalOrigin) || !url->username().empty() ||
      !url->password().empty()) {
    return LocalResponse{404, "text/plain", "Not Found"};
  }
  const std::string path =
      url->pathname().empty() ? std::string(1, '/') : std::string(url->pathname());
  return state.sink->local_request(path);
}

void answer_request(State& state, ICoreWebView2WebResourceRequestedEventArgs* args,
                    std::string_view address) {
  const LocalResponse response = local_answer(state, address);
  if (!state.environment) return;
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                      static_cast<UINT>(response.body.size()));
  const std::wstring reason = reason_phrase(response.status);
  std::wstring headers;
  if (!response.content_type.empty()) headers = L"Content-Type: " + widen(response.content_type);
  Ref<ICoreWebView2WebResourceResponse> answer;
  if (SUCCEEDED(state.environment->CreateWebResourceResponse(
          stream, response.status, reason.c_str(), headers.c_str(), answer.out()))) {
    args->put_Response(answer.get());
  }
  if (stream != nullptr) stream->Release();
}

// The engine waits for the answer through a deferral while the loop makes it.
void serve_local(State& state, ICoreWebView2WebResourceRequestedEventArgs* args) {
  Ref<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.out())) || !request) return;
  LPWSTR raw_uri = nullptr;
  if (FAILED(request->get_Uri(&raw_uri))) return;
  std::string address = narrow(take_string(raw_uri));
  Ref<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.out())) || !deferral) {
    answer_request(state, args, address);  // not deferrable: answered at once
    return;
  }
  auto held = std::make_shared<
      std::pair<Ref<ICoreWebView2WebResourceRequestedEventArgs>, Ref<ICoreWebView2Deferral>>>(
      Ref<ICoreWebView2WebResourceRequestedEventArgs>::share(args), std::move(deferral));
  state.loop->post([weak = state.self, held, address = std::move(address)] {
    // Gone with its window: the request ends unanswered, as it would in a closed view.
    if (auto locked = weak.lock(); locked && !locked->closed) {
      answer_request(*locked, held->first.get(), address);
    }
    held->second->Complete();
  });
}

// What happened to a renderer, for the line on standard error.
constexpr std::string_view kCrashed = "crashed";
constexpr std::string_view kHung = "stopped responding";

// A renderer is gone (or given up): the page is loaded again, or after repeated losses the
// message page waits for the player.
void recover_renderer(State& state, std::string_view what) {
  if (!state.view) return;
  const std::string& address = state.crash_return_address;
  if (state.crash_recovery.on_crash(CrashRecovery::Clock::now()) ==
      CrashRecovery::Action::kReload) {
    write_standard_error(program_message("the web engine process of " + address + " " +
                                         std::string(what) + "; reloading the page\n"));
    state.view->Reload();
    return;
  }
  write_standard_error(program_message("the web engine process of " + address + " " +
                                       std::string(what) +
                                       " again; the page waits for the player\n"));
  state.crash_page_shown = false;
  state.crash_page_loading = true;
  state.view->NavigateToString(widen(crash_page_html(state.app_config->texts, address)).c_str());
}

void renderer_lost(State& state, std::string_view what) {
  state.crash_return_address = page_address(state);
  forget_document(state);
  state.hang_watch.reset();
  later(state, [what](State& page) { recover_renderer(page, what); });
}

// The renderer hangs: a busy computer recovers, so only one hung for the whole grace period is
// reloaded.
void renderer_hung(State& state) {
  if (state.hang_watch.on_unresponsive(HangWatch::Clock::now()) == HangWatch::Action::kWait) {
    if (!state.hang_told) {
      state.hang_told = true;
      write_standard_error(program_message("the web engine process of " + page_address(state) +
                                           " is not responding; waiting for it\n"));
    }
    return;
  }
  state.hang_told = false;
  renderer_lost(state, kHung);
}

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

// The whole engine is gone: a new one is built in the same window, at the same page, once the
// old browser process has released the profile (or has taken too long to).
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

// Reloading the message page (Ctrl+R, the tray's refresh) means the page it stands for:
// the engine would show the message again.
bool reloads_message_page(State& state, std::string_view uri) {
  return state.crash_page_shown && !state.crash_page_loading &&
         !state.crash_return_address.empty() && (uri == "about:blank" || uri.starts_with("data:"));
}

// Runs `script` in the document the view shows, not waiting for its result. (The engine is given
// a handler even where nothing waits for the answer.)
HRESULT run_script(ICoreWebView2& view, std::wstring_view script) {
  auto ignore = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
      [](HRESULT, LPCWSTR) { return S_OK; });
  return view.ExecuteScript(std::wstring(script).c_str(), ignore.get());
}

// The rebuilt engine has loaded its first page: it gets the muting asked for, and the scripts
// the application ran meanwhile.
void rebuilt_page_loaded(State& state) {
  state.failed_rebuilds = 0;
  if (state.muted.value_or(false)) {
    if (auto audio = Ref<ICoreWebView2_8>::query(state.view.get())) audio->put_IsMuted(TRUE);
  }
  for (const std::string& script : std::exchange(state.scripts_after_rebuild, {})) {
    run_script(*state.view.get(), widen(script));
  }
}

void attach_events(State& state) {
  // WebView2 raises NavigationStarting before a top-level navigation to another document can
  // commit (the host may still cancel it then), ContentLoading when the new document begins, and
  // NavigationCompleted for every navigation that started, also for one that never produced a
  // document (cancelled, superseded, a download, a 204, a failure without an error page).
  // Same-document navigations raise neither NavigationStarting nor ContentLoading. The
  // bookkeeping of documents happens at once, in the engine's order; what the application does
  // with an event runs later().
  on_event<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>(
      state, &ICoreWebView2::add_NavigationStarting,
      [](State& s, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR raw_uri = nullptr;
        std::string uri;
        if (SUCCEEDED(args->get_Uri(&raw_uri))) uri = narrow(take_string(raw_uri));
        UINT64 id = 0;
        args->get_NavigationId(&id);
        navigation_started(s, id);
        if (reloads_message_page(s, uri)) {
          args->put_Cancel(TRUE);
          later(s, [](State& page) {
            if (page.view) {
              page.view->Navigate(widen(page.crash_return_address).c_str());
            }
          });
          return;
        }
        s.pending_url = std::move(uri);
      });
  on_event<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2ContentLoadingEventArgs>(
      state, &ICoreWebView2::add_ContentLoading,
      [](State& s, ICoreWebView2ContentLoadingEventArgs* args) {
        UINT64 id = 0;
        args->get_NavigationId(&id);
        navigation_committed(s, id);
        const std::string url = source_of(s);
        replace_document(s, document_key_of(url));
        s.hang_watch.reset();
        s.hang_told = false;
        s.crash_page_shown = std::exchange(s.crash_page_loading, false);
        later(s, [url](State& page) {
          page.sink->page_load(page.label, PageLoadEvent{url, PageLoadStage::kStarted});
        });
      });
  on_event<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NavigationCompletedEventArgs>(
      state, &ICoreWebView2::add_NavigationCompleted,
      [](State& s, ICoreWebView2NavigationCompletedEventArgs* args) {
        UINT64 id = 0;
        args->get_NavigationId(&id);
        navigation_ended(s, id);
        if (std::exchange(s.rebuilding, false)) rebuilt_page_loaded(s);
        later(s, [url = source_of(s)](State& page) {
          page.sink->page_load(page.label, PageLoadEvent{url, PageLoadStage::kFinished});
        });
      });
  on_event<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventArgs>(
      state, &ICoreWebView2::add_ProcessFailed,
      [](State& s, ICoreWebView2ProcessFailedEventArgs* args) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        if (FAILED(args->get_ProcessFailedKind(&kind))) return;
        switch (kind) {
          case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            engine_lost(s);
            break;
          case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
            renderer_lost(s, kCrashed);
            break;
          case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            renderer_hung(s);
            break;
          default:
            break;  // frames' renderers, GPU, utilities: the engine starts them again
        }
      });
  on_event<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2WebMessageReceivedEventArgs>(
      state, &ICoreWebView2::add_WebMessageReceived,
      [](State& s, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR source = nullptr;
        LPWSTR message = nullptr;
        if (FAILED(args->get_Source(&source))) return;
        const std::string frame_url = narrow(take_string(source));
        // Messages that are not text are not bridge calls.
        if (FAILED(args->TryGetWebMessageAsString(&message))) return;
        bridge::BridgeCall call;
        call.window_label = s.window_label;
        call.webview_label = s.label;
        // The sender's address, even while a navigation elsewhere is pending.
        call.frame_url = frame_url;
        call.message = narrow(take_string(message));
        // WebView2 raises this event for the view's top-level document only (frames have
        // their own), so a sender of another origin than the document shown is one shown
        // before, whose message arrived late: its channel is never current. Which document
        // sent it is decided now; the call itself (a dialog, say) runs later.
        if (!s.document_key.empty() && document_key_of(frame_url) == s.document_key) {
          if (!s.channel) s.channel = std::make_shared<TopFrame>(s.self, s.document);
          call.frame = s.channel;
        } else {
          call.frame = std::make_shared<TopFrame>(s.self, std::nullopt);
        }
        later(s, [call = std::move(call)](State& page) mutable {
          page.sink->bridge_call(std::move(call));
        });
      });
  // The engine fills only the view for an element's full screen: the window must follow.
  on_event<ICoreWebView2ContainsFullScreenElementChangedEventHandler, IUnknown>(
      state, &ICoreWebView2::add_ContainsFullScreenElementChanged, [](State& s, IUnknown*) {
        BOOL contains = FALSE;
        if (FAILED(s.view->get_ContainsFullScreenElement(&contains))) return;
        if (s.element_fullscreen == (contains != FALSE)) return;
        s.element_fullscreen = contains != FALSE;
        later(s, [fullscreen = s.element_fullscreen](State& page) {
          if (page.on_element_fullscreen) page.on_element_fullscreen(fullscreen);
        });
      });
  on_event<ICoreWebView2WebResourceRequestedEventHandler,
           ICoreWebView2WebResourceRequestedEventArgs>(
      state, &ICoreWebView2::add_WebResourceRequested,
      [](State& s, ICoreWebView2WebResourceRequestedEventArgs* args) { serve_local(s, args); });
  on_event<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2PermissionRequestedEventArgs>(
      state, &ICoreWebView2::add_PermissionRequested,
      [](State& s, ICoreWebView2PermissionRequestedEventArgs* args) {
        answer_permission(s, args);
      });
}

// The first page once every page script is in place; then the creation is done (or failed).
// AddScriptToExecuteOnDocumentCreated completes asynchronously, and the engine runs a script only
// in documents that begin after its completion: a page loaded before would have no bridge.
void add_scripts_then_navigate(State& state) {
  struct Waiting {
    std::size_t scripts = 0;
    HRESULT failure = S_OK;
  };
  auto waiting = std::make_shared<Waiting>();
  waiting->scripts = state.init_scripts.size();
  const auto all_done = [waiting](State& page) {
    if (FAILED(waiting->failure)) {
      page.failure = describe("cannot add the page scripts", waiting->failure);
    } else if (page.view) {
      page.view->Navigate(page.start_url.c_str());
    }
    finish_creation(page);
  };
  const auto one_done = [waiting, all_done](State& page, HRESULT result) {
    if (FAILED(result) && SUCCEEDED(waiting->failure)) waiting->failure = result;
    if (--waiting->scripts == 0) all_done(page);
  };
  if (waiting->scripts == 0) {
    all_done(state);
    return;
  }
  // Copied: a completion may run before the loop below has gone through the list.
  const std::vector<std::wstring> scripts = state.init_scripts;
  for (const std::wstring& script : scripts) {
    auto done = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [weak = state.self, one_done](HRESULT result, LPCWSTR) {
          if (auto locked = weak.lock(); locked && !locked->closed) one_done(*locked, result);
          return S_OK;
        });
    const HRESULT started =
        state.view->AddScriptToExecuteOnDocumentCreated(script.c_str(), done.get());
    // Refused at once: no completion will come for it.
    if (FAILED(started)) one_done(state, started);
  }
}

// Sets the view up and starts on its first page; false when it cannot be set up (the failure is
// in `state`), and the creation is then not yet finished.
bool attach(State& state, ICoreWebView2Controller* created) {
  state.controller = Ref<ICoreWebView2Controller>::share(created);
  auto* controller = state.controller.get();
  if (FAILED(controller->get_CoreWebView2(state.view.out())) || !state.view) {
    state.failure = "the web view has no core object";
    return false;
  }
  ICoreWebView2* view = state.view.get();
  {
    auto audio = Ref<ICoreWebView2_8>::query(view);
    if (!audio) {
      state.runtime_failure =
          RuntimeFailure{RuntimeFailureKind::kTooOld,
                         0,
                         "the installed WebView2 runtime is too old (ICoreWebView2_8 is missing)",
                         {}};
      return false;
    }
  }
  if (auto controller2 = Ref<ICoreWebView2Controller2>::query(controller)) {
    // Already the colour the environment started with (see start()); set again in case an
    // older engine did not read it.
    controller2->put_DefaultBackgroundColor(kBackground);
  }
  Ref<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view->get_Settings(settings.out())) && settings) {
    // Browser accelerator keys (Ctrl+R, which the window's title tells players to press) stay
    // on, as they are by default. Without developer tools F12, Ctrl+Shift+I and the context
    // menu's Inspect item do nothing.
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDevToolsEnabled(state.devtools ? TRUE : FALSE);
    settings->put_IsStatusBarEnabled(state.devtools ? TRUE : FALSE);
  }
  RECT client{};
  GetClientRect(state.parent, &client);
  controller->put_Bounds(client);
  controller->put_IsVisible(TRUE);

  attach_events(state);
  view->AddWebResourceRequestedFilter(kLocalFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  add_scripts_then_navigate(state);
  return true;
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
    if (FAILED(result)) return make_error(describe("cannot set IsMuted", result));
    *muted_ = muted;
    return success();
  }

 private:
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
  Ref<ICoreWebView2> view_;
  std::optional<NativeCoreViewImpl> core_;
};

class WebViewPage final : public Page {
 public:
  explicit WebViewPage(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~WebViewPage() override {
    state_->closed = true;
    if (state_->controller) state_->controller->Close();
  }

  void resize(const RECT& client) override {
    if (state_->controller) {
      state_->controller->put_Bounds(client);
    }
  }
  void moved() override {
    if (state_->controller) {
      state_->controller->NotifyParentWindowPositionChanged();
    }
  }
  void focus() override {
    if (state_->controller) {
      state_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
  }
  Result<void> eval(std::string_view script) override {
    if (state_->rebuilding) {
      state_->scripts_after_rebuild.emplace_back(script);
      return success();
    }
    if (!state_->view) return make_error("the web view is not running");
    const HRESULT result = run_script(*state_->view.get(), widen(script));
    if (FAILED(result)) return make_error(describe("cannot run the script", result));
    return success();
  }
  Result<std::string> url() override {
    if (state_->rebuilding) return narrow(state_->start_url);
    if (!state_->view) return make_error("the web view is not running");
    return source_of(*state_);
  }
  Result<void> with_native(const std::function<void(NativeWebView&)>& function) override {
    if (!state_->controller && !state_->rebuilding) {
      return make_error("the web view is not running");
    }
    NativeWebViewImpl native(state_->controller.get(), &state_->muted);
    function(native);
    return success();
  }
  void window_left_fullscreen() override {
    if (!state_->element_fullscreen || !state_->view) return;
    run_script(*state_->view.get(), L"document.fullscreenElement && document.exitFullscreen();");
  }
  Result<void> toggle_devtools() override {
    if (!state_->view) return make_error("the web view is not running");
    state_->view->OpenDevToolsWindow();
    return success();
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

std::string webview_bridge_transport() {
  return "(window.chrome && window.chrome.webview) ? {"
         "send: (text) => window.chrome.webview.postMessage(text), "
         "receive: (fn) => window.chrome.webview.addEventListener('message', "
         "(event) => fn(event.data))} : null";
}

namespace {

// The pages alive, for close_webview_engines().
std::vector<std::weak_ptr<State>>& live_pages() {
  static std::vector<std::weak_ptr<State>> pages;
  return pages;
}

// How long the exit waits for the engines' browser processes.
constexpr DWORD kExitWaitMs = 5000;

}  // namespace

void close_webview_engines(MessageLoop& loop) {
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

Result<std::unique_ptr<Page>> create_webview_page(const PageContext& context) {
  auto engine = find_webview2_engine();
  if (auto* failure = std::get_if<RuntimeFailure>(&engine)) {
    end_for_runtime_failure(*failure, *context.setup->app_config, *context.loop);
  }

  auto state = std::make_shared<State>();
  state->self = state;
  std::erase_if(live_pages(), [](const std::weak_ptr<State>& page) { return page.expired(); });
  live_pages().push_back(state);
  state->label = context.label;
  state->window_label = context.label;
  state->sink = context.sink;
  state->loop = context.loop;
  state->parent = context.parent;
  state->app_config = context.setup->app_config;
  if (context.setup->profile_dir) state->profile_dir = widen(*context.setup->profile_dir);
  for (const std::string& script : context.setup->init_scripts) {
    state->init_scripts.push_back(widen(script));
  }
  state->page_permissions = context.setup->page_permissions != nullptr
                                ? context.setup->page_permissions
                                : std::make_shared<const PagePermissionPolicy>();
  state->start_url = widen(context.setup->config->url.href());
  state->devtools = context.setup->config->devtools;
  state->on_element_fullscreen = context.element_fullscreen;
  state->engine = std::get<WebView2Engine>(std::move(engine));

  // Wait here (still dispatching) so that the page is loading when the window is handed over;
  // not for ever (see kEngineStartLimitSeconds). An engine that answers after that finds the
  // page closed, and the program ending.
  state->created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  start(state);
  const bool answered =
      context.loop->wait_dispatching(state->created, kEngineStartLimitSeconds * 1000);
  CloseHandle(state->created);
  state->created = nullptr;
  if (!answered) {
    state->closed = true;
    RuntimeFailure failure;
    failure.kind = RuntimeFailureKind::kNoAnswer;
    failure.reason = "the WebView2 engine did not finish starting within " +
                     std::to_string(kEngineStartLimitSeconds) + " s";
    failure.profile_folder = narrow(state->engine->user_data_folder(state->profile_dir));
    end_for_runtime_failure(failure, *context.setup->app_config, *context.loop);
  }

  if (state->runtime_failure) {
    end_for_runtime_failure(*state->runtime_failure, *state->app_config, *context.loop);
  }
  if (!state->failure.empty()) return make_error(state->failure);
  return std::unique_ptr<Page>(std::make_unique<WebViewPage>(std::move(state)));
}

}  // namespace velkaris::shell::win32
