// The game window's WebView2 page: the view's settings, its events (page loads, renderers lost
// or hung, an element of the page in full screen, what pages ask of the engine itself), the page
// scripts in place before the first page, and the Page the window holds. The engine behind it
// is profile.cc's; the host bridge and the local origin are page_bridge.cc's.
#include "shell/backend/win32/webview.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/backend/win32/com.h"
#include "shell/backend/win32/launch.h"
#include "shell/backend/win32/load_error.h"
#include "shell/backend/win32/native_win32.h"
#include "shell/backend/win32/page_bridge.h"
#include "shell/backend/win32/profile.h"
#include "shell/backend/win32/webview_state.h"
#include "shell/common/fatal.h"
#include "shell/policy/local_origin.h"
#include "shell/policy/page_permissions.h"
#include "shell/support/load_failure.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace webview {
namespace {

constexpr wchar_t kLocalFilter[] = L"http://velkaris.localhost/*";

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

// A page asks for a window of its own (window.open, a link with target="_blank"). The engine never
// opens one: it would stand outside the game's window, its hotkeys and the tray. What the page
// policy lets through goes to the player's browser, the way the tray's official site does;
// everything else is refused. Decided inside the event; the browser is started later().
void answer_new_window(State& state, ICoreWebView2NewWindowRequestedEventArgs* args) {
  args->put_Handled(TRUE);
  LPWSTR raw_uri = nullptr;
  std::string target;
  if (SUCCEEDED(args->get_Uri(&raw_uri))) target = narrow(take_string(raw_uri));
  BOOL user_initiated = FALSE;
  if (FAILED(args->get_IsUserInitiated(&user_initiated))) user_initiated = FALSE;
  // The frame that asked. An engine that cannot name it (before
  // ICoreWebView2NewWindowRequestedEventArgs3) names no requester, which the policy refuses:
  // a frame of another origin must not open the player's browser by passing for the page.
  std::string requesting_url;
  if (auto named = Ref<ICoreWebView2NewWindowRequestedEventArgs3>::query(args)) {
    Ref<ICoreWebView2FrameInfo> frame;
    LPWSTR source = nullptr;
    if (SUCCEEDED(named->get_OriginalSourceFrameInfo(frame.out())) && frame &&
        SUCCEEDED(frame->get_Source(&source))) {
      requesting_url = narrow(take_string(source));
    }
  }
  const std::string page = source_of(state);
  const NewWindowRequest request{target, requesting_url, page, user_initiated != FALSE};
  if (!state.page_permissions->opens_in_browser(request, bridge::kHttpLocalOrigin)) return;
  later(state, [target](State&) {
    if (auto opened = open_in_browser(target); !opened) {
      write_standard_error(program_message("cannot open " + target +
                                           " in the browser: " + opened.error().message + "\n"));
    }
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
  // The crash page stands for the page now, whatever stood for it before: no more retries.
  state.load_failure.reset();
  ++state.retry_generation;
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

// Reloading the message page (Ctrl+R, the tray's refresh) means the page it stands for:
// the engine would show the message again.
bool reloads_message_page(State& state, std::string_view uri) {
  return state.crash_page_shown && !state.crash_page_loading &&
         !state.crash_return_address.empty() && (uri == "about:blank" || uri.starts_with("data:"));
}

// How long the network's changes must have settled before the page is tried again: a network
// that comes up changes several times in a row (each address and route).
constexpr unsigned kNetworkSettleMs = 500;

// The page the message page stands for, tried again, unless a page of its own has come
// meanwhile or a later try was scheduled.
void schedule_retry(State& state, unsigned milliseconds) {
  const std::uint64_t generation = ++state.retry_generation;
  state.loop->post_after(milliseconds, [weak = state.self, generation] {
    auto page = weak.lock();
    if (!page || page->closed || !page->view || generation != page->retry_generation ||
        !page->load_failure) {
      return;
    }
    page->retry_soon = false;
    page->view->Navigate(widen(page->crash_return_address).c_str());
  });
}

void network_changed(State& state) {
  if (!state.load_failure || !retried_by_itself(*state.load_failure) ||
      !(state.crash_page_shown || state.crash_page_loading)) {
    return;
  }
  if (!state.retry_soon) {
    write_standard_error(program_message("the network has changed: trying " +
                                         state.crash_return_address + " again\n"));
  }
  state.retry_soon = true;
  schedule_retry(state, kNetworkSettleMs);
}

void watch_network(State& state) {
  if (state.network_watch) return;
  state.network_watch = NetworkWatch::start(*state.loop, [weak = state.self] {
    if (auto page = weak.lock(); page && !page->closed) network_changed(*page);
  });
}

// A page's own has loaded: what stood in for a page that failed, and its retries, are over.
void load_failure_over(State& state) {
  state.load_failure.reset();
  state.retry_backoff.reset();
  state.retry_soon = false;
  ++state.retry_generation;
}

// The navigation `id` ended in failure with `status`. True when the message page takes the
// failed page's place (the engine would show its own error page); a certificate the engine
// refused stays refused, and that page is not tried again by itself.
bool replace_failed_page(State& state, std::uint64_t id, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  const std::optional<LoadFailure> failure = load_failure_of(status);
  // Cancelled, superseded by a later navigation, or failing after the site's document came.
  if (!failure || !state.navigations.empty() || state.site_document == id) return false;
  const std::string address = state.pending_url.empty() ? source_of(state) : state.pending_url;
  if (address.empty() || address == "about:blank" || address.starts_with("data:")) return false;
  state.failure_quiet = state.load_failure.has_value() && state.crash_return_address == address;
  state.load_failure = failure;
  state.crash_return_address = address;
  std::string line = "the page " + address + " could not be loaded (" +
                     std::string(load_failure_name(*failure)) + ": web error status " +
                     std::to_string(static_cast<int>(status)) + "); ";
  if (retried_by_itself(*failure)) {
    const std::chrono::seconds wait = state.retry_backoff.next();
    state.retry_soon = false;
    schedule_retry(state, static_cast<unsigned>(wait.count()) * 1000);
    watch_network(state);
    line += "trying again in " + std::to_string(wait.count()) + " s\n";
  } else {
    ++state.retry_generation;
    line += "not tried again\n";
  }
  write_standard_error(program_message(line));
  later(state, [failure = *failure](State& page) {
    if (!page.view) return;
    page.crash_page_shown = false;
    page.crash_page_loading = true;
    page.view->NavigateToString(
        widen(load_failure_page_html(page.app_config->texts, failure)).c_str());
  });
  return true;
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
        std::string url = source_of(s);
        document_began(s);
        s.hang_watch.reset();
        s.hang_told = false;
        s.crash_page_shown = std::exchange(s.crash_page_loading, false);
        // The engine's own error page is replaced as its navigation completes: no page load
        // for it. The message page of a failed load reports the failed address.
        BOOL error_page = FALSE;
        if (FAILED(args->get_IsErrorPage(&error_page))) error_page = FALSE;
        if (error_page) {
          s.error_page_navigation = id;
          return;
        }
        if (s.crash_page_shown && s.load_failure) {
          if (s.failure_quiet) return;
          url = s.crash_return_address;
        } else if (!s.crash_page_shown) {
          s.site_document = id;
        }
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
        BOOL succeeded = TRUE;
        if (FAILED(args->get_IsSuccess(&succeeded))) succeeded = TRUE;
        if (!succeeded) {
          COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
          if (FAILED(args->get_WebErrorStatus(&status)))
            status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
          if (replace_failed_page(s, id, status)) return;
        }
        // Its start was not reported either.
        if (id == s.error_page_navigation) return;
        std::string url = source_of(s);
        if (s.crash_page_shown && s.load_failure) {
          if (s.failure_quiet) return;
          url = s.crash_return_address;
        } else if (succeeded && !s.crash_page_shown && !s.crash_page_loading && s.load_failure) {
          load_failure_over(s);
        }
        later(s, [url](State& page) {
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
      [](State& s, ICoreWebView2WebMessageReceivedEventArgs* args) { receive_message(s, args); });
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
  on_event<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2NewWindowRequestedEventArgs>(
      state, &ICoreWebView2::add_NewWindowRequested,
      [](State& s, ICoreWebView2NewWindowRequestedEventArgs* args) { answer_new_window(s, args); });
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

}  // namespace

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

namespace {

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
    with_native_webview(state_->controller.get(), &state_->muted, function);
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
}  // namespace webview

Result<std::unique_ptr<Page>> create_webview_page(const PageContext& context) {
  auto engine = find_webview2_engine();
  if (auto* failure = std::get_if<RuntimeFailure>(&engine)) {
    end_for_runtime_failure(*failure, *context.setup->app_config, *context.loop);
  }

  auto state = std::make_shared<webview::State>();
  state->self = state;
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
  webview::start_first_engine(state);
  if (!state->failure.empty()) return make_error(state->failure);
  return std::unique_ptr<Page>(std::make_unique<webview::WebViewPage>(std::move(state)));
}

void close_webview_engines(MessageLoop& loop) { webview::close_engines(loop); }

}  // namespace velkaris::shell::win32
