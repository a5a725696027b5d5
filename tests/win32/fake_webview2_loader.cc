// A stand-in WebView2 runtime for the smoke tests, built as WebView2Loader.dll: just enough of
// the environment, controller, core web view and settings for the client's start, page loads,
// scripts and mute, each call written to fake-webview2.log in the current folder. Its vtables
// are declared here independently of the client's (every method by name, in the published
// declaration order), so a slot the client miscounts calls the wrong method and shows up in
// the log as "unexpected".
//
// Navigations follow WebView2's order: NavigationStarting, then (once the renderer has
// committed the new document) ContentLoading, then NavigationCompleted; one that makes no
// document (cancelled, superseded, a download) goes from NavigationStarting straight to
// NavigationCompleted. A message the client posts while a top-level navigation is pending
// reaches the renderer at the latest moment it could: after the next commit, into the new
// document, or once the last pending navigation has ended without one. The log names the
// document each message reached: "PostWebMessageAsString [<document address>] <message>".
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The client's handlers: IUnknown, then Invoke with two arguments. Implemented only on the
// client's side, so outside the unnamed namespace: there the compiler would conclude that
// nothing implements it and call the pure methods directly.
struct Handler {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(void* first, void* second) = 0;
};

namespace {

void log(const std::wstring& line) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  if (FILE* file = _wfopen(L"fake-webview2.log", L"ab")) {
    std::fprintf(file, "%s\n", utf8.c_str());
    std::fclose(file);
  }
}

// Work for later, run from the UI thread's message loop as a real runtime's callbacks are.
std::vector<std::function<void()>>& later_queue() {
  static std::vector<std::function<void()>> queue;
  return queue;
}
LRESULT CALLBACK later_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_APP) return DefWindowProcW(hwnd, message, wparam, lparam);
  auto batch = std::move(later_queue());
  later_queue().clear();
  for (auto& work : batch) work();
  return 0;
}
HWND later_window() {
  static HWND hwnd = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &later_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FakeWebView2Later";
    RegisterClassW(&wc);
    return CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                         nullptr);
  }();
  return hwnd;
}
void later(std::function<void()> work) {
  later_queue().push_back(std::move(work));
  PostMessageW(later_window(), WM_APP, 0, 0);
}

#define UNEXPECTED(name)                     \
  virtual HRESULT STDMETHODCALLTYPE name() { \
    log(L"unexpected " L## #name);           \
    return E_NOTIMPL;                        \
  }

struct Object {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) {
    if (!answers(iid)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = this;
    return S_OK;
  }
  virtual ULONG STDMETHODCALLTYPE AddRef() { return ++refs; }
  virtual ULONG STDMETHODCALLTYPE Release() { return --refs; }  // kept for the process
  // Not virtual: the vtable must hold the interface's methods only.
  bool answers(REFIID iid) const {
    return IsEqualGUID(iid, IID_IUnknown) || (also != nullptr && IsEqualGUID(iid, *also));
  }
  const GUID* also = nullptr;  // the one further interface the object answers to
  std::atomic<ULONG> refs{1};
};

LPWSTR copy(const std::wstring& text) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::wcscpy(out, text.c_str());
  return out;
}

struct StartingArgs : Object {
  StartingArgs(std::wstring uri, UINT64 id) : uri(std::move(uri)), id(id) {}
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) {
    *out = copy(uri);
    return S_OK;
  }
  UNEXPECTED(get_IsUserInitiated)
  UNEXPECTED(get_IsRedirected)
  UNEXPECTED(get_RequestHeaders)
  UNEXPECTED(get_Cancel)
  UNEXPECTED(put_Cancel)
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) {
    *out = id;
    return S_OK;
  }
  std::wstring uri;
  UINT64 id;
};

struct ContentArgs : Object {
  explicit ContentArgs(UINT64 id) : id(id) {}
  UNEXPECTED(get_IsErrorPage)
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) {
    *out = id;
    return S_OK;
  }
  UINT64 id;
};

struct CompletedArgs : Object {
  explicit CompletedArgs(UINT64 id) : id(id) {}
  UNEXPECTED(get_IsSuccess)
  UNEXPECTED(get_WebErrorStatus)
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) {
    *out = id;
    return S_OK;
  }
  UINT64 id;
};

struct MessageArgs : Object {
  MessageArgs(std::wstring source, std::wstring message)
      : source(std::move(source)), message(std::move(message)) {}
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out);
  UNEXPECTED(get_WebMessageAsJson)
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out);
  std::wstring source;
  std::wstring message;
};

struct FailedArgs : Object {
  explicit FailedArgs(int kind) : kind(kind) {}
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* out) {
    *out = kind;
    return S_OK;
  }
  int kind;
};

struct Request : Object {
  explicit Request(std::wstring uri) : uri(std::move(uri)) {}
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out);
  std::wstring uri;
};

struct ResourceArgs : Object {
  explicit ResourceArgs(std::wstring uri) : request(std::move(uri)) {}
  virtual HRESULT STDMETHODCALLTYPE get_Request(Request** out) {
    request.AddRef();
    *out = &request;
    return S_OK;
  }
  UNEXPECTED(get_Response)
  virtual HRESULT STDMETHODCALLTYPE put_Response(Object* response) {
    log(L"put_Response for " + request.uri + (response != nullptr ? L"" : L" (none)"));
    return S_OK;
  }
  Request request;
};

struct Settings : Object {
  UNEXPECTED(get_IsScriptEnabled)
  UNEXPECTED(put_IsScriptEnabled)
  UNEXPECTED(get_IsWebMessageEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) {
    log(L"put_IsWebMessageEnabled " + std::to_wstring(on));
    return S_OK;
  }
  UNEXPECTED(get_AreDefaultScriptDialogsEnabled)
  UNEXPECTED(put_AreDefaultScriptDialogsEnabled)
  UNEXPECTED(get_IsStatusBarEnabled)
  UNEXPECTED(put_IsStatusBarEnabled)
  UNEXPECTED(get_AreDevToolsEnabled)
  UNEXPECTED(put_AreDevToolsEnabled)
  UNEXPECTED(get_AreDefaultContextMenusEnabled)
  UNEXPECTED(put_AreDefaultContextMenusEnabled)
  UNEXPECTED(get_AreHostObjectsAllowed)
  UNEXPECTED(put_AreHostObjectsAllowed)
  UNEXPECTED(get_IsZoomControlEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) {
    log(L"put_IsZoomControlEnabled " + std::to_wstring(on));
    return S_OK;
  }
};

// {E9632730-6E1E-43AB-B7B8-7B2C9E62E094}
const GUID kIid8{0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
// {C979903E-D4CA-4228-92EB-47EE3FA96EAB}
const GUID kIidController2{
    0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};

struct WebView : Object {
  // VELKARIS_FAKE_WEBVIEW2=old plays a runtime from before ICoreWebView2_8;
  // VELKARIS_FAKE_WEBVIEW2=navigations plays a first page whose calls meet navigations.
  WebView() {
    wchar_t mode[16] = L"";
    GetEnvironmentVariableW(L"VELKARIS_FAKE_WEBVIEW2", mode, 16);
    also = std::wcscmp(mode, L"old") == 0 ? nullptr : &kIid8;
    navigations_mode = std::wcscmp(mode, L"navigations") == 0;
  }
  virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** out) {
    settings.AddRef();
    *out = &settings;
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) {
    *out = copy(source);
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) {
    log(std::wstring(L"Navigate ") + uri);
    navigate(uri);
    return S_OK;
  }
  UNEXPECTED(NavigateToString)
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(Handler* h, INT64* token) {
    return add(starting, h, token);
  }
  UNEXPECTED(remove_NavigationStarting)
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(Handler* h, INT64* token) {
    return add(content, h, token);
  }
  UNEXPECTED(remove_ContentLoading)
  UNEXPECTED(add_SourceChanged)
  UNEXPECTED(remove_SourceChanged)
  UNEXPECTED(add_HistoryChanged)
  UNEXPECTED(remove_HistoryChanged)
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(Handler* h, INT64* token) {
    return add(completed, h, token);
  }
  UNEXPECTED(remove_NavigationCompleted)
  UNEXPECTED(add_FrameNavigationStarting)
  UNEXPECTED(remove_FrameNavigationStarting)
  UNEXPECTED(add_FrameNavigationCompleted)
  UNEXPECTED(remove_FrameNavigationCompleted)
  UNEXPECTED(add_ScriptDialogOpening)
  UNEXPECTED(remove_ScriptDialogOpening)
  UNEXPECTED(add_PermissionRequested)
  UNEXPECTED(remove_PermissionRequested)
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(Handler* h, INT64* token) {
    return add(failed, h, token);
  }
  UNEXPECTED(remove_ProcessFailed)
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR, Handler* h) {
    log(L"AddScriptToExecuteOnDocumentCreated");
    if (h != nullptr) h->AddRef(), later([h] { h->Invoke(nullptr, const_cast<LPWSTR>(L"1")); });
    return S_OK;
  }
  UNEXPECTED(RemoveScriptToExecuteOnDocumentCreated)
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, Handler* h) {
    log(std::wstring(L"ExecuteScript ") + std::wstring(script).substr(0, 40));
    if (std::wstring(script).find(L"location.reload") != std::wstring::npos) navigate(source);
    if (h != nullptr) h->AddRef(), later([h] { h->Invoke(nullptr, const_cast<LPWSTR>(L"null")); });
    return S_OK;
  }
  UNEXPECTED(CapturePreview)
  virtual HRESULT STDMETHODCALLTYPE Reload() {
    log(L"Reload");
    return S_OK;
  }
  UNEXPECTED(PostWebMessageAsJson)
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) {
    if (!pending.empty()) {
      in_flight.emplace_back(message);
    } else {
      deliver(message);
    }
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(Handler* h, INT64* token) {
    return add(messages, h, token);
  }
  UNEXPECTED(remove_WebMessageReceived)
  UNEXPECTED(CallDevToolsProtocolMethod)
  UNEXPECTED(get_BrowserProcessId)
  UNEXPECTED(get_CanGoBack)
  UNEXPECTED(get_CanGoForward)
  UNEXPECTED(GoBack)
  UNEXPECTED(GoForward)
  UNEXPECTED(GetDevToolsProtocolEventReceiver)
  UNEXPECTED(Stop)
  UNEXPECTED(add_NewWindowRequested)
  UNEXPECTED(remove_NewWindowRequested)
  UNEXPECTED(add_DocumentTitleChanged)
  UNEXPECTED(remove_DocumentTitleChanged)
  UNEXPECTED(get_DocumentTitle)
  UNEXPECTED(AddHostObjectToScript)
  UNEXPECTED(RemoveHostObjectFromScript)
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() {
    log(L"OpenDevToolsWindow");
    return S_OK;
  }
  UNEXPECTED(add_ContainsFullScreenElementChanged)
  UNEXPECTED(remove_ContainsFullScreenElementChanged)
  UNEXPECTED(get_ContainsFullScreenElement)
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(Handler* h, INT64* token) {
    return add(resources, h, token);
  }
  UNEXPECTED(remove_WebResourceRequested)
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) {
    log(std::wstring(L"AddWebResourceRequestedFilter ") + uri + L" " + std::to_wstring(context));
    return S_OK;
  }
  UNEXPECTED(RemoveWebResourceRequestedFilter)
  UNEXPECTED(add_WindowCloseRequested)
  UNEXPECTED(remove_WindowCloseRequested)
  // ICoreWebView2_2
  UNEXPECTED(add_WebResourceResponseReceived)
  UNEXPECTED(remove_WebResourceResponseReceived)
  UNEXPECTED(NavigateWithWebResourceRequest)
  UNEXPECTED(add_DOMContentLoaded)
  UNEXPECTED(remove_DOMContentLoaded)
  UNEXPECTED(get_CookieManager)
  UNEXPECTED(get_Environment)
  // ICoreWebView2_3
  UNEXPECTED(TrySuspend)
  UNEXPECTED(Resume)
  UNEXPECTED(get_IsSuspended)
  UNEXPECTED(SetVirtualHostNameToFolderMapping)
  UNEXPECTED(ClearVirtualHostNameToFolderMapping)
  // ICoreWebView2_4
  UNEXPECTED(add_FrameCreated)
  UNEXPECTED(remove_FrameCreated)
  UNEXPECTED(add_DownloadStarting)
  UNEXPECTED(remove_DownloadStarting)
  // ICoreWebView2_5
  UNEXPECTED(add_ClientCertificateRequested)
  UNEXPECTED(remove_ClientCertificateRequested)
  // ICoreWebView2_6
  UNEXPECTED(OpenTaskManagerWindow)
  // ICoreWebView2_7
  UNEXPECTED(PrintToPdf)
  // ICoreWebView2_8
  UNEXPECTED(add_IsMutedChanged)
  UNEXPECTED(remove_IsMutedChanged)
  UNEXPECTED(get_IsMuted)
  virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL muted) {
    log(L"put_IsMuted " + std::to_wstring(muted));
    if (muted && !lost_browser) {
      // Once muted, the browser process goes away (process-failed kind 0): the client must
      // build a new engine, at the same page and still muted.
      lost_browser = true;
      later([this] {
        FailedArgs gone(0);
        raise(failed, &gone);
      });
    }
    return S_OK;
  }
  UNEXPECTED(add_IsDocumentPlayingAudioChanged)
  UNEXPECTED(remove_IsDocumentPlayingAudioChanged)
  UNEXPECTED(get_IsDocumentPlayingAudio)

  HRESULT add(std::vector<Handler*>& list, Handler* h, INT64* token) {
    h->AddRef();
    list.push_back(h);
    *token = static_cast<INT64>(list.size());
    return S_OK;
  }
  // Raises an event; a handler may close the engine (and so empty the list) meanwhile.
  void raise(const std::vector<Handler*>& list, void* args) {
    for (Handler* h : std::vector<Handler*>(list)) h->Invoke(this, args);
  }

  // The steps of a top-level navigation.
  UINT64 start(const std::wstring& uri) {
    const UINT64 id = ++last_navigation;
    pending.emplace_back(id, uri);
    log(L"NavigationStarting " + std::to_wstring(id) + L" " + uri);
    StartingArgs args(uri, id);
    raise(starting, &args);
    return id;
  }
  void commit(UINT64 id) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (it->first != id) continue;
      source = it->second;
      pending.erase(it);
      break;
    }
    log(L"commit " + std::to_wstring(id) + L" " + source);
    // The renderer shows the new document before the host hears of it.
    deliver_in_flight();
    ContentArgs args(id);
    raise(content, &args);
  }
  void complete(UINT64 id) {
    std::erase_if(pending, [id](const auto& navigation) { return navigation.first == id; });
    log(L"NavigationCompleted " + std::to_wstring(id));
    if (pending.empty()) deliver_in_flight();
    CompletedArgs args(id);
    raise(completed, &args);
  }
  void deliver_in_flight() {
    for (const std::wstring& message : std::exchange(in_flight, {})) deliver(message);
  }

  // A page's call, from the document at `sender`.
  void send(const std::wstring& sender, const std::wstring& message) {
    MessageArgs call(sender, message);
    raise(messages, &call);
  }

  // A message of the client's reaches the document the renderer shows.
  void deliver(const std::wstring& message) {
    log(L"PostWebMessageAsString [" + source + L"] " + message);
    if (message.find(L"\"id\":11,") != std::wstring::npos) {
      // Once the login page has its last answer, its renderer process exits (process-failed
      // kind 1); then the player logs in, and the site takes the window to a game page.
      later([this] {
        FailedArgs crash(1);
        raise(failed, &crash);
        navigate(kGamePage);
      });
    } else if (navigations_mode && message.find(L"\"id\":20,") != std::wstring::npos) {
      later([this] { meet_navigations(source); });
    }
  }

  void navigate(std::wstring uri) {
    later([this, uri] {
      const UINT64 id = start(uri);
      commit(id);
      complete(id);
      if (navigations_mode) {
        // The first page listens for an event; the rest follows its answer.
        if (!called_bridge) {
          called_bridge = true;
          send(source, L"{\"id\":20,\"cmd\":\"event|listen\",\"args\":{\"event\":\"score\"}}");
        }
      } else if (!called_bridge) {
        // The first page calls the application's command through the host bridge, then
        // service operations, granted to the game site's pages.
        called_bridge = true;
        for (const wchar_t* message : {
                 L"{\"id\":7,\"cmd\":\"greet\",\"args\":{\"name\":\"abc\"}}",
                 L"{\"id\":8,\"cmd\":\"window|title\"}",
                 L"{\"id\":10,\"cmd\":\"path|base_directory\",\"args\":{\"directory\":"
                 L"\"Temp\"}}",
                 // Images decoded by WIC: a 2x2 PNG as a byte payload, its pixels, and a BMP
                 // that declares 60000x60000 pixels in 86 bytes.
                 L"{\"id\":13,\"cmd\":\"image|from_bytes\",\"bytes\":\"iVBORw0KGgoAAAANSUhEUgAA"
                 L"AAIAAAACCAYAAABytg0kAAAAE0lEQVR42mP4z8DwHwyBNAg0AABJSQl4nFEXkgAAAABJRU5ErkJggg=="
                 L"\"}",
                 L"{\"id\":14,\"cmd\":\"image|rgba\",\"args\":{\"rid\":1}}",
                 L"{\"id\":15,\"cmd\":\"image|from_bytes\",\"args\":{\"bytes\":\"Qk1GAAAAAAAA"
                 L"ADYAAAAoAAAAYOoAAGDqAAABABgAAAAAAAAAAAATCwAAEwsAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                 L"AAAA==\"}}",
                 L"{\"id\":11,\"cmd\":\"notification|notify\",\"args\":{\"title\":"
                 L"\"Velkaris\",\"body\":\"Server 12 opens at 10:00\"}}",
             }) {
          send(source, message);
        }
        // Requests the filter lets through; only the exact local host is the client's.
        for (const wchar_t* uri : {L"http://velkaris.localhost/index.html",
                                   L"http://user@velkaris.localhost/index.html"}) {
          ResourceArgs request(uri);
          raise(resources, &request);
        }
      } else if (uri == kGamePage && !asked_for_file) {
        // The game page (the client holds the Esc hotkey by now) asks for a file; answered
        // once the smoke test cancels the dialog with Esc.
        asked_for_file = true;
        send(source,
             L"{\"id\":12,\"cmd\":\"dialog|open\",\"args\":{\"title\":"
             L"\"Choose a replay\",\"filters\":[{\"name\":\"Replays\","
             L"\"extensions\":[\"vrp\"]}]}}");
      }
    });
  }

  // The page at `page`, listening for "score", makes calls while navigations are under way.
  void meet_navigations(std::wstring page) {
    // A link to a download on another site: no document comes of it. The page's calls made
    // meanwhile are its own (the title is the game site's to read) and are answered once the
    // navigation has ended, with the event one of them raised, in order.
    const UINT64 download = start(L"https://elsewhere.example/replay.zip");
    send(page, std::wstring(L"{\"id\":21,") + kTitle);
    send(page,
         L"{\"id\":22,\"cmd\":\"event|emit\",\"args\":{\"event\":\"score\","
         L"\"payload\":{\"points\":1}}}");
    complete(download);
    later([this, page] {
      // Two navigations at once: the first is superseded, the second commits a document of
      // another site. Nothing meant for the page may reach that document.
      const UINT64 news = start(L"https://play.velkaris.com/vlks/news.php");
      send(page, std::wstring(L"{\"id\":23,") + kTitle);
      send(page,
           L"{\"id\":24,\"cmd\":\"event|emit\",\"args\":{\"event\":\"score\","
           L"\"payload\":{\"points\":2}}}");
      const UINT64 other = start(kOtherSite);
      complete(news);
      commit(other);
      complete(other);
      later([this, page] {
        // A call the replaced page made before it went, arriving late (it would open the
        // developer tools, which the game site may do); then the new page's own call, which
        // the other site is refused.
        send(page, L"{\"id\":25,\"cmd\":\"webview|toggle_devtools\"}");
        send(source, std::wstring(L"{\"id\":26,") + kTitle);
      });
    });
  }

  Settings settings;
  bool navigations_mode = false;
  bool called_bridge = false;
  bool asked_for_file = false;
  bool lost_browser = false;
  static constexpr const wchar_t* kGamePage =
      L"https://play.velkaris.com/vlks/game.php?is_client=1&domain=s12";
  static constexpr const wchar_t* kOtherSite = L"https://elsewhere.example/";
  static constexpr const wchar_t* kTitle = L"\"cmd\":\"window|title\"}";  // after an id
  // The document the renderer shows (the view's Source), the navigations pending, and the
  // client's messages posted meanwhile.
  std::wstring source = L"about:blank";
  UINT64 last_navigation = 0;
  std::vector<std::pair<UINT64, std::wstring>> pending;
  std::vector<std::wstring> in_flight;
  std::vector<Handler*> starting, content, completed, failed, messages, resources;
};

HRESULT STDMETHODCALLTYPE Request::get_Uri(LPWSTR* out) {
  *out = copy(uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE MessageArgs::get_Source(LPWSTR* out) {
  *out = copy(source);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE MessageArgs::TryGetWebMessageAsString(LPWSTR* out) {
  *out = copy(message);
  return S_OK;
}

struct Controller : Object {
  Controller() { also = &kIidController2; }
  UNEXPECTED(get_IsVisible)
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) {
    log(L"put_IsVisible " + std::to_wstring(visible));
    return S_OK;
  }
  UNEXPECTED(get_Bounds)
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) {
    log(L"put_Bounds " + std::to_wstring(bounds.right - bounds.left) + L"x" +
        std::to_wstring(bounds.bottom - bounds.top));
    return S_OK;
  }
  UNEXPECTED(get_ZoomFactor)
  UNEXPECTED(put_ZoomFactor)
  UNEXPECTED(add_ZoomFactorChanged)
  UNEXPECTED(remove_ZoomFactorChanged)
  UNEXPECTED(SetBoundsAndZoomFactor)
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int) { return S_OK; }
  UNEXPECTED(add_MoveFocusRequested)
  UNEXPECTED(remove_MoveFocusRequested)
  UNEXPECTED(add_GotFocus)
  UNEXPECTED(remove_GotFocus)
  UNEXPECTED(add_LostFocus)
  UNEXPECTED(remove_LostFocus)
  UNEXPECTED(add_AcceleratorKeyPressed)
  UNEXPECTED(remove_AcceleratorKeyPressed)
  UNEXPECTED(get_ParentWindow)
  UNEXPECTED(put_ParentWindow)
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Close() {
    log(L"Close");
    // A closed engine calls no handler again.
    for (auto* list : {&view.starting, &view.content, &view.completed, &view.failed, &view.messages,
                       &view.resources}) {
      list->clear();
    }
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** out) {
    view.AddRef();
    *out = &view;
    return S_OK;
  }
  // ICoreWebView2Controller2
  UNEXPECTED(get_DefaultBackgroundColor)
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(DWORD argb) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%08lX", static_cast<unsigned long>(argb));
    log(std::wstring(L"put_DefaultBackgroundColor ") + text);
    return S_OK;
  }
  WebView view;
};

struct Environment : Object {
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, Handler* h) {
    log(std::wstring(L"CreateCoreWebView2Controller ") + (IsWindow(parent) ? L"window" : L"none"));
    h->AddRef();
    later([this, h] { h->Invoke(reinterpret_cast<void*>(S_OK), &controller); });
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status,
                                                              LPCWSTR reason, LPCWSTR headers,
                                                              Object** out) {
    STATSTG stat{};
    if (content != nullptr) content->Stat(&stat, STATFLAG_NONAME);
    log(L"CreateWebResourceResponse " + std::to_wstring(status) + L" " + reason + L" [" + headers +
        L"] " + std::to_wstring(stat.cbSize.QuadPart) + L" bytes");
    *out = new Object;
    return S_OK;
  }
  Controller controller;
};

Environment* environment = nullptr;

// Hands out the environment, or the failure VELKARIS_FAKE_WEBVIEW2_FAILURE names (an HRESULT in
// hex, e.g. 0x8007139F), as the runtime's completion callback does.
HRESULT create_environment(Handler* handler) {
  wchar_t failure[16] = L"";
  GetEnvironmentVariableW(L"VELKARIS_FAKE_WEBVIEW2_FAILURE", failure, 16);
  const auto result = static_cast<HRESULT>(std::wcstoul(failure, nullptr, 16));
  if (environment == nullptr) environment = new Environment;
  handler->AddRef();
  later([handler, result] {
    handler->Invoke(reinterpret_cast<void*>(static_cast<std::uintptr_t>(result)),
                    FAILED(result) ? nullptr : environment);
  });
  return S_OK;
}

// Where this DLL was loaded from, so that the log tells which runtime the client chose.
std::wstring own_path() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&own_path), &self);
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(self, path, MAX_PATH);
  return path;
}

}  // namespace

// Built as WebView2Loader.dll, for a program that has one beside it.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(LPCWSTR, LPCWSTR user_data_folder, void*,
                                             Handler* handler) {
  log(std::wstring(L"CreateCoreWebView2EnvironmentWithOptions ") +
      (user_data_folder != nullptr ? user_data_folder : L"(none)"));
  return create_environment(handler);
}

// Built as EBWebView\x64\EmbeddedBrowserWebView.dll, the engine of an installed runtime.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool, int runtime_type, LPCWSTR user_data_folder,
                                                void*, Handler* handler) {
  log(L"CreateWebViewEnvironmentWithOptionsInternal " + std::to_wstring(runtime_type) + L" " +
      (user_data_folder != nullptr ? user_data_folder : L"(none)") + L" from " + own_path());
  return create_environment(handler);
}
