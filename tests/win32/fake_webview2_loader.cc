// A stand-in WebView2 runtime for the smoke tests, built as a runtime's engine: just enough of
// the environment, controller, core web view and settings for the client's start, page loads,
// scripts and mute, each call written to fake-webview2.log in the current folder. Its vtables
// are declared here by hand (every method by name, in the published declaration order),
// independently of Microsoft's WebView2.h that the client compiles against, so that a call the
// client makes through a slot the two disagree on reaches the wrong method and shows up in the
// log as "unexpected".
//
// Navigations follow WebView2's order: NavigationStarting, then (once the renderer has
// committed the new document) ContentLoading, then NavigationCompleted; one that makes no
// document (cancelled, superseded, a download) goes from NavigationStarting straight to
// NavigationCompleted. A message the client posts while a top-level navigation is pending
// reaches the renderer at the latest moment it could: after the next commit, into the new
// document, or once the last pending navigation has ended without one. The log names the
// document each message reached: "PostWebMessageAsString [<document address>] <message>".
//
// Like the real engine, it expects each handler to answer QueryInterface for IUnknown and its
// own interface only, and an event handler to return before the next event is raised: an event
// raised while a handler of the client's still runs (the client ran a nested message loop in
// it, say for a dialog) is logged as "unexpected reentrant call".
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <functional>
#include <map>
#include <memory>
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

// Work for later, run from the UI thread's message loop as a real runtime's callbacks are: one
// piece a message, so that it keeps its place among the messages the client posts meanwhile.
std::deque<std::function<void()>>& later_queue() {
  static std::deque<std::function<void()>> queue;
  return queue;
}
LRESULT CALLBACK later_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_APP) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (later_queue().empty()) return 0;
  auto work = std::move(later_queue().front());
  later_queue().pop_front();
  work();
  return 0;
}
HWND later_window() {
  static HWND hwnd = [] {
    // The class under this DLL's own module: a client that loads a second runtime (rebuilt on
    // one updated meanwhile) holds two copies of this DLL, each with its own queue.
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&later_proc), &self);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &later_proc;
    wc.hInstance = self;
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
// Work `milliseconds` from now, from the message loop.
std::map<UINT_PTR, std::function<void()>>& timers() {
  static std::map<UINT_PTR, std::function<void()>> pending;
  return pending;
}
void CALLBACK timer_fired(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  auto work = std::move(timers()[id]);
  timers().erase(id);
  if (work) work();
}
void after(UINT milliseconds, std::function<void()> work) {
  static UINT_PTR next_id = 100;
  const UINT_PTR id = ++next_id;
  timers()[id] = std::move(work);
  SetTimer(later_window(), id, milliseconds, &timer_fired);
}

// {00000000-0000-0000-C000-000000000046}, {00000003-...} (IMarshal),
// {94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90} (IAgileObject)
const GUID kIidUnknown{0, 0, 0, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID kIidMarshal{3, 0, 0, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID kIidAgile{0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};
// ICoreWebView2Environment: Microsoft's loader asks the environment for it before handing it on.
const GUID kIidEnvironment{
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
// ICoreWebView2Environment5 (BrowserProcessExited) and the handler of that event.
const GUID kIidEnvironment5{
    0x319e423d, 0xe0d7, 0x4b8d, {0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17}};
const GUID kBrowserProcessExited{
    0xfa504257, 0xa216, 0x4911, {0xa8, 0x60, 0xfe, 0x88, 0x25, 0x71, 0x28, 0x61}};
// The client's handler interfaces.
const GUID kEnvironmentCompleted{
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
const GUID kControllerCompleted{
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
const GUID kNavigationStarting{
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
const GUID kContentLoading{
    0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
const GUID kNavigationCompleted{
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
const GUID kFullScreenChanged{
    0xe45d98b1, 0xafef, 0x45be, {0x8b, 0xaf, 0x6c, 0x77, 0x28, 0x86, 0x7f, 0x73}};
const GUID kProcessFailed{
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
const GUID kWebMessageReceived{
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
const GUID kWebResourceRequested{
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
const GUID kAddScriptCompleted{
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
const GUID kPermissionRequested{
    0x15e1c6a3, 0xc72a, 0x4df3, {0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd}};
const GUID kExecuteScriptCompleted{
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};

// A handler of the client's answers to IUnknown and its own interface, and to nothing else.
void check_handler(Handler* h, const GUID& own, const wchar_t* name) {
  bool right = true;
  for (const GUID* iid : {&kIidUnknown, &own}) {
    void* out = nullptr;
    right = right && SUCCEEDED(h->QueryInterface(*iid, &out)) && out == h;
    if (out != nullptr) h->Release();
  }
  const GUID& other = &own == &kProcessFailed ? kContentLoading : kProcessFailed;
  for (const GUID* iid : {&kIidMarshal, &kIidAgile, &other}) {
    void* out = reinterpret_cast<void*>(1);
    right = right && h->QueryInterface(*iid, &out) == E_NOINTERFACE && out == nullptr;
  }
  if (!right) log(std::wstring(L"unexpected QueryInterface answers of the handler for ") + name);
}

// The freedoms a real runtime takes that the client must cope with, each asked for by name in
// VELKARIS_FAKE_WEBVIEW2_FREEDOMS (comma-separated): "late-scripts", the confirmation of each
// AddScriptToExecuteOnDocumentCreated comes a while later, after a navigation started at once
// would have begun (a document that begins before it lacks the script); "never-creates", the
// environment's creation never completes (a runtime after a failed upgrade, a profile another
// process holds); "slow-rebuild", an environment made after the first takes three seconds (a
// browser process starting again on a busy computer); "late-exit", the lost browser process's
// BrowserProcessExited comes two seconds after its ProcessFailed; "rebuild-fails-once", the
// second environment's creation fails (a runtime in the middle of an update); "late-messages",
// what a page sends while a top-level navigation is pending reaches the client only after the
// next document's ContentLoading (or once the navigation has ended without one), as the engine
// does not order the two; "drops-posts", what the client posts while a top-level navigation is
// pending is dropped, even where none replaces the page (a download), and a download the page
// starts itself is pending a second before the client hears of it.
bool takes_freedom(const wchar_t* name) {
  static const std::wstring freedoms = [] {
    wchar_t text[256] = L"";
    GetEnvironmentVariableW(L"VELKARIS_FAKE_WEBVIEW2_FREEDOMS", text, 256);
    return L"," + std::wstring(text) + L",";
  }();
  return freedoms.find(L"," + std::wstring(name) + L",") != std::wstring::npos;
}

// Calls a handler of the client's, as the engine does: never while another one still runs.
int handlers_running = 0;
HRESULT call(Handler* h, void* first, void* second) {
  if (handlers_running > 0) log(L"unexpected reentrant call of a handler");
  ++handlers_running;
  const HRESULT result = h->Invoke(first, second);
  --handlers_running;
  return result;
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
    return IsEqualGUID(iid, IID_IUnknown) || (also != nullptr && IsEqualGUID(iid, *also)) ||
           (newer != nullptr && IsEqualGUID(iid, *newer)) ||
           (newest != nullptr && IsEqualGUID(iid, *newest));
  }
  const GUID* also = nullptr;    // the one further interface the object answers to
  const GUID* newer = nullptr;   // a later version of it, whose vtable extends the same one
  const GUID* newest = nullptr;  // and a version later still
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
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) {
    cancel = value != FALSE;
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) {
    *out = id;
    return S_OK;
  }
  std::wstring uri;
  UINT64 id;
  bool cancel = false;
};

struct ContentArgs : Object {
  ContentArgs(UINT64 id, bool error_page) : id(id), error_page(error_page) {}
  virtual HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* out) {
    *out = error_page ? TRUE : FALSE;
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) {
    *out = id;
    return S_OK;
  }
  UINT64 id;
  bool error_page;
};

// `status`: the WebErrorStatus of a navigation that did not succeed (0 unknown, 5 an invalid
// certificate, 12 cannot connect, 14 cancelled, …, in WebView2.h's order).
struct CompletedArgs : Object {
  CompletedArgs(UINT64 id, bool success, int status) : id(id), success(success), status(status) {}
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) {
    *out = success ? TRUE : FALSE;
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* out) {
    *out = status;
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) {
    *out = id;
    return S_OK;
  }
  UINT64 id;
  bool success;
  int status;
};

// The cancelled navigation's WebErrorStatus.
constexpr int kOperationCanceled = 14;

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

struct Deferral : Object {
  explicit Deferral(std::wstring uri) : uri(std::move(uri)) {}
  virtual HRESULT STDMETHODCALLTYPE Complete() {
    log(L"deferral completed for " + uri);
    return S_OK;
  }
  std::wstring uri;
};

// Kept for the process, as the client may answer after the event.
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
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(Deferral** out) {
    *out = new Deferral(request.uri);
    return S_OK;
  }
  Request request;
};

// {973AE2EF-FF18-4894-8FB2-3C758F046810}, and its third version
// {E61670BC-3DCE-4177-86D2-C629AE3CB6AC}, which the object answers to as well.
const GUID kIidPermissionArgs{
    0x973ae2ef, 0xff18, 0x4894, {0x8f, 0xb2, 0x3c, 0x75, 0x8f, 0x04, 0x68, 0x10}};
const GUID kIidPermissionArgs3{
    0xe61670bc, 0x3dce, 0x4177, {0x86, 0xd2, 0xc6, 0x29, 0xae, 0x3c, 0xb6, 0xac}};

// A permission request of a frame at `uri`; the state starts as the engine's default (0).
struct PermissionArgs : Object {
  PermissionArgs(std::wstring uri, int kind) : uri(std::move(uri)), kind(kind) {
    also = &kIidPermissionArgs;
    newer = &kIidPermissionArgs3;
  }
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) {
    *out = copy(uri);
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(int* out) {
    *out = kind;
    return S_OK;
  }
  UNEXPECTED(get_IsUserInitiated)
  UNEXPECTED(get_State)
  virtual HRESULT STDMETHODCALLTYPE put_State(int value) {
    state = value;
    return S_OK;
  }
  UNEXPECTED(GetDeferral)
  // The second version.
  UNEXPECTED(get_Handled)
  UNEXPECTED(put_Handled)
  // The third.
  UNEXPECTED(get_SavesInProfile)
  virtual HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL value) {
    saves = value != FALSE;
    return S_OK;
  }
  std::wstring uri;
  int kind;
  int state = 0;
  bool saves = true;
};

// {34ACB11C-FC37-4418-9132-F9C21D1EAFB9}, its second version {BBC7BAED-74C6-4C92-B63A-
// 7F5AEAE03DE3} and third {842BED3C-6AD6-4DD9-B938-28C96667AD66}, which names the frame that
// asked; the handler {D4C185FE-C81C-4989-97AF-2D3FA7AB5651}.
const GUID kIidNewWindowArgs{
    0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
const GUID kIidNewWindowArgs2{
    0xbbc7baed, 0x74c6, 0x4c92, {0xb6, 0x3a, 0x7f, 0x5a, 0xea, 0xe0, 0x3d, 0xe3}};
const GUID kIidNewWindowArgs3{
    0x842bed3c, 0x6ad6, 0x4dd9, {0xb9, 0x38, 0x28, 0xc9, 0x66, 0x67, 0xad, 0x66}};
const GUID kNewWindowRequested{
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};

// The frame a request came from (ICoreWebView2FrameInfo).
struct FrameInfo : Object {
  explicit FrameInfo(std::wstring source) : source(std::move(source)) {}
  UNEXPECTED(get_Name)
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) {
    *out = copy(source);
    return S_OK;
  }
  std::wstring source;
};

// A frame at `frame` asks for a window at `uri` (window.open, a link with target="_blank"),
// with or without the player's click behind it. The engine would open a window of its own
// unless the client says it has handled the request.
struct NewWindowArgs : Object {
  NewWindowArgs(std::wstring uri, std::wstring frame, bool user_initiated)
      : uri(std::move(uri)), frame(std::move(frame)), user_initiated(user_initiated) {
    also = &kIidNewWindowArgs;
    newer = &kIidNewWindowArgs2;
    newest = &kIidNewWindowArgs3;
  }
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) {
    *out = copy(uri);
    return S_OK;
  }
  UNEXPECTED(put_NewWindow)
  UNEXPECTED(get_NewWindow)
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) {
    handled = value != FALSE;
    return S_OK;
  }
  UNEXPECTED(get_Handled)
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) {
    *out = user_initiated ? TRUE : FALSE;
    return S_OK;
  }
  UNEXPECTED(GetDeferral)
  UNEXPECTED(get_WindowFeatures)
  // The second version.
  UNEXPECTED(get_Name)
  // The third.
  virtual HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(FrameInfo** out) {
    *out = new FrameInfo(frame);
    return S_OK;
  }
  std::wstring uri;
  std::wstring frame;
  bool user_initiated;
  bool handled = false;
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
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) {
    log(L"put_IsStatusBarEnabled " + std::to_wstring(on));
    return S_OK;
  }
  UNEXPECTED(get_AreDevToolsEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) {
    log(L"put_AreDevToolsEnabled " + std::to_wstring(on));
    return S_OK;
  }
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

// The browser process is gone (see after the environment).
void browser_process_lost();

// A document as the bridge's page script in it sees it (src/shell/backend/win32/page_bridge.cc,
// bridge_transport_script): its address, the token the script made at its creation, and how many
// of the client's messages it has taken, in order.
struct Document {
  explicit Document(std::wstring url) : url(std::move(url)) {
    static unsigned long long state = GetTickCount64() ^ GetCurrentProcessId();
    for (int i = 0; i < 32; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      token += L"0123456789abcdef"[(state >> 60) & 15];
    }
  }
  std::wstring url;
  std::wstring token;
  UINT64 received = 0;
  bool telling = false;  // it has taken messages and is about to tell the client how far it got
};

struct WebView : Object {
  // VELKARIS_FAKE_WEBVIEW2=old plays a runtime from before ICoreWebView2_8;
  // VELKARIS_FAKE_WEBVIEW2=navigations plays a first page whose calls meet navigations;
  // =dialog a first page that opens a dialog and goes on meanwhile; =crashes a first page whose
  // renderer keeps crashing; =hang a first page whose renderer stops answering for a while;
  // =menus a first page that pops up a menu of its own and makes a tray icon of its own;
  // =fullscreen a first page an element of which goes full screen for a while; =permissions a
  // first page and frames that ask for permissions; =new-windows a first page and frames that
  // ask for windows of their own; =late-calls a first page whose call comes late, after the
  // next document's ContentLoading (with freedom "late-messages"); =drops a first page that
  // starts a download itself (whose answers the runtime drops with freedom "drops-posts");
  // =keepalive a first page that calls every second, for as long as it is shown.
  //
  // VELKARIS_FAKE_WEBVIEW2_FAILS=<status>x<count> (12x3, say): the first <count> navigations to
  // an address of a site (not the client's about:blank) fail with the WebErrorStatus <status>,
  // as a real engine's do: the engine's error page commits at the address, then the navigation
  // completes unsuccessfully. The ones after succeed.
  WebView() {
    wchar_t fails[32] = L"";
    if (GetEnvironmentVariableW(L"VELKARIS_FAKE_WEBVIEW2_FAILS", fails, 32) > 0) {
      wchar_t* rest = nullptr;
      failure_status = static_cast<int>(std::wcstol(fails, &rest, 10));
      if (rest != nullptr && *rest == L'x') failures_left = std::wcstol(rest + 1, nullptr, 10);
    }
    wchar_t mode[16] = L"";
    GetEnvironmentVariableW(L"VELKARIS_FAKE_WEBVIEW2", mode, 16);
    also = std::wcscmp(mode, L"old") == 0 ? nullptr : &kIid8;
    navigations_mode = std::wcscmp(mode, L"navigations") == 0;
    scenario = mode;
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
    check_scripts_ready();
    navigate(uri);
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) {
    log(std::wstring(L"NavigateToString ") + html);
    check_scripts_ready();
    // The engine shows the text as a document of its own at about:blank.
    navigate(L"about:blank");
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(Handler* h, INT64* token) {
    return add(starting, h, token, kNavigationStarting, L"NavigationStarting");
  }
  UNEXPECTED(remove_NavigationStarting)
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(Handler* h, INT64* token) {
    return add(content, h, token, kContentLoading, L"ContentLoading");
  }
  UNEXPECTED(remove_ContentLoading)
  UNEXPECTED(add_SourceChanged)
  UNEXPECTED(remove_SourceChanged)
  UNEXPECTED(add_HistoryChanged)
  UNEXPECTED(remove_HistoryChanged)
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(Handler* h, INT64* token) {
    return add(completed, h, token, kNavigationCompleted, L"NavigationCompleted");
  }
  UNEXPECTED(remove_NavigationCompleted)
  UNEXPECTED(add_FrameNavigationStarting)
  UNEXPECTED(remove_FrameNavigationStarting)
  UNEXPECTED(add_FrameNavigationCompleted)
  UNEXPECTED(remove_FrameNavigationCompleted)
  UNEXPECTED(add_ScriptDialogOpening)
  UNEXPECTED(remove_ScriptDialogOpening)
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(Handler* h, INT64* token) {
    return add(permissions, h, token, kPermissionRequested, L"PermissionRequested");
  }
  UNEXPECTED(remove_PermissionRequested)
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(Handler* h, INT64* token) {
    return add(failed, h, token, kProcessFailed, L"ProcessFailed");
  }
  UNEXPECTED(remove_ProcessFailed)
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                                                        Handler* h) {
    log(L"AddScriptToExecuteOnDocumentCreated");
    // The bridge's page script with a token of its document's own: the pages here speak as it
    // does. (A client whose script has none gets the plain messages of its script.)
    if (std::wcsstr(script, L"channel.postMessage(token + \" \" + received") != nullptr) {
      enveloped = true;
    }
    if (h != nullptr) check_handler(h, kAddScriptCompleted, L"AddScriptToExecuteOnDocumentCreated");
    ++scripts_being_added;
    auto confirm = [this, h] {
      --scripts_being_added;
      if (h != nullptr) call(h, nullptr, const_cast<LPWSTR>(L"1"));
      if (h != nullptr) h->Release();
    };
    if (h != nullptr) h->AddRef();
    if (takes_freedom(L"late-scripts")) {
      after(400, confirm);
    } else {
      later(confirm);
    }
    return S_OK;
  }
  // A document begun now would lack the scripts not yet confirmed.
  void check_scripts_ready() {
    if (scripts_being_added > 0) {
      log(L"unexpected navigation while " + std::to_wstring(scripts_being_added) +
          L" page scripts are still being added");
    }
  }
  int scripts_being_added = 0;
  UNEXPECTED(RemoveScriptToExecuteOnDocumentCreated)
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, Handler* h) {
    log(std::wstring(L"ExecuteScript ") + std::wstring(script).substr(0, 40));
    if (std::wstring(script).find(L"location.reload") != std::wstring::npos) navigate(source);
    if (std::wstring(script).find(L"exitFullscreen") != std::wstring::npos) {
      later([this] { element_fullscreen(false); });
    }
    if (h != nullptr) check_handler(h, kExecuteScriptCompleted, L"ExecuteScript");
    if (h != nullptr) h->AddRef(), later([h] { call(h, nullptr, const_cast<LPWSTR>(L"null")); });
    return S_OK;
  }
  UNEXPECTED(CapturePreview)
  virtual HRESULT STDMETHODCALLTYPE Reload() {
    log(L"Reload");
    // The scenarios of lost renderers follow the page as it loads again.
    if (scenario == L"hang") reloaded_after_hang = true;
    if (scenario == L"crashes" || scenario == L"hang") navigate(source);
    return S_OK;
  }
  UNEXPECTED(PostWebMessageAsJson)
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) {
    if (!pending.empty() && takes_freedom(L"drops-posts")) {
      log(L"PostWebMessageAsString dropped, a navigation is pending: " +
          std::wstring(message).substr(0, 60));
      return S_OK;
    }
    if (!pending.empty()) {
      in_flight.emplace_back(message);
    } else {
      deliver(message);
    }
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(Handler* h, INT64* token) {
    return add(messages, h, token, kWebMessageReceived, L"WebMessageReceived");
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
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(Handler* h, INT64* token) {
    return add(new_windows, h, token, kNewWindowRequested, L"NewWindowRequested");
  }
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
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(Handler* h, INT64* token) {
    return add(fullscreen, h, token, kFullScreenChanged, L"ContainsFullScreenElementChanged");
  }
  UNEXPECTED(remove_ContainsFullScreenElementChanged)
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* out) {
    *out = fullscreen_element ? TRUE : FALSE;
    return S_OK;
  }
  // An element of the document enters or leaves full screen.
  void element_fullscreen(bool on) {
    if (fullscreen_element == on) return;
    fullscreen_element = on;
    log(on ? L"an element is full screen" : L"no element is full screen");
    raise(fullscreen, nullptr);
  }
  bool fullscreen_element = false;
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(Handler* h, INT64* token) {
    return add(resources, h, token, kWebResourceRequested, L"WebResourceRequested");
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
      browser_process_lost();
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

  HRESULT add(std::vector<Handler*>& list, Handler* h, INT64* token, const GUID& iid,
              const wchar_t* name) {
    check_handler(h, iid, name);
    h->AddRef();
    list.push_back(h);
    *token = static_cast<INT64>(list.size());
    return S_OK;
  }
  // Raises an event; a handler may close the engine (and so empty the list) meanwhile.
  void raise(const std::vector<Handler*>& list, void* args) {
    for (Handler* h : std::vector<Handler*>(list)) call(h, this, args);
  }

  // The steps of a top-level navigation.
  // 0 when the client cancelled it; it has then ended.
  UINT64 start(const std::wstring& uri) {
    const UINT64 id = ++last_navigation;
    pending.emplace_back(id, uri);
    log(L"NavigationStarting " + std::to_wstring(id) + L" " + uri);
    StartingArgs args(uri, id);
    raise(starting, &args);
    if (!args.cancel) return id;
    log(L"cancelled " + std::to_wstring(id));
    complete(id, false, kOperationCanceled);
    return 0;
  }
  void commit(UINT64 id, bool error_page = false) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (it->first != id) continue;
      source = it->second;
      pending.erase(it);
      break;
    }
    log(L"commit " + std::to_wstring(id) + L" " + source);
    shown = std::make_shared<Document>(source);
    // The renderer shows the new document before the host hears of it.
    deliver_in_flight();
    ContentArgs args(id, error_page);
    raise(content, &args);
    // What the document before sent meanwhile comes only now (freedom "late-messages").
    raise_late_messages();
    // The page script makes itself known as the document begins.
    if (enveloped) later([this, document = shown] { tell(document, L""); });
  }
  void complete(UINT64 id, bool success = true, int status = 0) {
    std::erase_if(pending, [id](const auto& navigation) { return navigation.first == id; });
    log(L"NavigationCompleted " + std::to_wstring(id) +
        (success ? L"" : L" failed with web error status " + std::to_wstring(status)));
    if (pending.empty()) deliver_in_flight();
    CompletedArgs args(id, success, status);
    raise(completed, &args);
    if (pending.empty()) raise_late_messages();
  }
  void deliver_in_flight() {
    for (const std::wstring& message : std::exchange(in_flight, {})) deliver(message);
  }

  // A page's call, from the document `sender`. Logged once the client's handler returned.
  void send(const std::shared_ptr<Document>& sender, const std::wstring& message) {
    post_from(sender, message,
              L"WebMessageReceived returned " + message.substr(0, message.find(L',')));
  }
  // What the page script of `sender` tells the client of its own: how far it has got (empty), or
  // its answer to the client's query ("?<query>").
  void tell(const std::shared_ptr<Document>& sender, const std::wstring& body) {
    post_from(sender, body,
              L"the page script of " + sender->url + L" told the client " +
                  (body.empty() ? L"it has " + std::to_wstring(sender->received) : body));
  }
  void post_from(const std::shared_ptr<Document>& sender, const std::wstring& body,
                 const std::wstring& line) {
    std::wstring text = body;
    if (enveloped) text = sender->token + L" " + std::to_wstring(sender->received) + L" " + body;
    // Sent while a navigation is pending, it reaches the client after the next document's
    // ContentLoading, or once the navigation has ended without one.
    if (!pending.empty() && takes_freedom(L"late-messages")) {
      log(L"WebMessageReceived delayed: " + body.substr(0, body.find(L',')));
      late_messages.push_back({sender->url, text, line});
      return;
    }
    MessageArgs call(sender->url, text);
    raise(messages, &call);
    log(line);
  }
  void raise_late_messages() {
    for (const auto& [url, text, line] : std::exchange(late_messages, {})) {
      MessageArgs call(url, text);
      raise(messages, &call);
      log(L"late " + line);
    }
  }
  // A request the client's filter lets through.
  void request(const std::wstring& uri) {
    auto* args = new ResourceArgs(uri);
    raise(resources, args);
    log(L"WebResourceRequested returned " + uri);
  }
  void fail(int kind) {
    log(L"ProcessFailed " + std::to_wstring(kind));
    FailedArgs failure(kind);
    raise(failed, &failure);
  }

  // A message of the client's reaches the document the renderer shows; its page script takes it
  // or leaves it.
  void deliver(const std::wstring& text) {
    std::wstring message = text;
    if (enveloped) {
      auto document = shown;
      if (text.starts_with(L"? ")) {
        later([this, document, query = text.substr(2)] { tell(document, L"?" + query); });
        return;
      }
      const std::wstring mine = document->token + L" ";
      const std::size_t space = text.find(L' ', mine.size());
      if (!text.starts_with(mine) || space == std::wstring::npos) {
        log(L"PostWebMessageAsString left by [" + document->url + L"] as another document's: " +
            text.substr(text.find(L' ') + 1, 60));
        return;
      }
      if (std::wcstoull(text.c_str() + mine.size(), nullptr, 10) != document->received + 1) {
        log(L"PostWebMessageAsString left by [" + document->url + L"] as taken already: " +
            text.substr(mine.size(), 60));
        return;
      }
      ++document->received;
      message = text.substr(space + 1);
      if (!document->telling) {
        document->telling = true;
        later([this, document] {
          document->telling = false;
          tell(document, L"");
        });
      }
    }
    log(L"PostWebMessageAsString [" + source + L"] " + message);
    if (scenario == L"keepalive" && message.starts_with(L"{\"id\":1")) {
      log(L"keep-alive answered at " + std::to_wstring(GetTickCount64()) + L" ms");
    }
    if (message.find(L"\"id\":11,") != std::wstring::npos) {
      // Once the login page has its last answer, its renderer process exits (process-failed
      // kind 1); then the player logs in, and the site takes the window to a game page.
      later([this] {
        FailedArgs crash(1);
        raise(failed, &crash);
        navigate(kGamePage);
      });
    } else if (navigations_mode && message.find(L"\"id\":20,") != std::wstring::npos) {
      later([this] { meet_navigations(shown); });
    } else if (scenario == L"menus") {
      later([this, message] { menus_step(message); });
    }
  }

  void navigate(std::wstring uri) {
    later([this, uri] {
      const UINT64 id = start(uri);
      if (id == 0) return;
      if (uri != L"about:blank" && failures_left > 0) {
        --failures_left;
        commit(id, true);
        complete(id, false, failure_status);
        return;
      }
      commit(id);
      complete(id);
      // The client's own pages (NavigateToString) do nothing of their own.
      if (uri == L"about:blank") return;
      if (scenario == L"dialog" || scenario == L"crashes" || scenario == L"hang" ||
          scenario == L"menus" || scenario == L"fullscreen" || scenario == L"permissions" ||
          scenario == L"new-windows" || scenario == L"late-calls" || scenario == L"drops" ||
          scenario == L"keepalive") {
        if (!called_bridge) {
          called_bridge = true;
          play(scenario);
        }
      } else if (navigations_mode) {
        // The first page listens for an event; the rest follows its answer.
        if (!called_bridge) {
          called_bridge = true;
          send(shown, L"{\"id\":20,\"cmd\":\"event|listen\",\"args\":{\"event\":\"score\"}}");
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
          send(shown, message);
        }
        // Requests the filter lets through; only the exact local host is the client's.
        for (const wchar_t* uri : {L"http://velkaris.localhost/index.html",
                                   L"http://user@velkaris.localhost/index.html"}) {
          request(uri);
        }
      } else if (uri == kGamePage && !asked_for_file) {
        // The game page (the client holds the Esc hotkey by now) asks for a file; answered
        // once the smoke test cancels the dialog with Esc.
        asked_for_file = true;
        send(shown,
             L"{\"id\":12,\"cmd\":\"dialog|open\",\"args\":{\"title\":"
             L"\"Choose a replay\",\"filters\":[{\"name\":\"Replays\","
             L"\"extensions\":[\"vrp\"]}]}}");
      }
    });
  }

  // A frame at `uri` asks for the permission `kind`; logged with the client's answer (the
  // state: 0 the engine's default, 1 allow, 2 deny) once its handler has returned.
  void ask_permission(const std::wstring& uri, int kind) {
    PermissionArgs args(uri, kind);
    raise(permissions, &args);
    log(L"PermissionRequested " + std::to_wstring(kind) + L" " + uri + L": state " +
        std::to_wstring(args.state) + (args.saves ? L", saved" : L", not saved"));
  }

  // A frame at `frame` asks for a window at `uri`; logged with whether the client handled it
  // (else the engine would open a window of its own) once its handler has returned.
  void ask_for_window(const std::wstring& uri, const std::wstring& frame, bool user_initiated) {
    NewWindowArgs args(uri, frame, user_initiated);
    raise(new_windows, &args);
    log(L"NewWindowRequested " + uri + L" from " + frame + (user_initiated ? L" (click)" : L"") +
        L": " + (args.handled ? L"handled" : L"not handled"));
  }

  // The page starts a navigation itself (a click on a link to a download): pending at once, its
  // NavigationStarting reaching the client only a second later; it ends without a document.
  void page_starts_download(const std::wstring& uri) {
    const UINT64 id = ++last_navigation;
    pending.emplace_back(id, uri);
    log(L"the page starts a navigation to " + uri);
    after(1000, [this, id, uri] {
      log(L"NavigationStarting " + std::to_wstring(id) + L" " + uri);
      StartingArgs args(uri, id);
      raise(starting, &args);
      complete(id);
    });
  }

  // The page's keep-alive: a call every second, from a chain of timers as a game's would be
  // (the engine's own throttling of timers is not played: see bench/hidden_timers); each answer
  // is logged with the time it reached the page.
  void keep_alive() {
    send(shown, L"{\"id\":" + std::to_wstring(++keepalives) + L",\"cmd\":\"window|title\"}");
    after(1000, [this] { keep_alive(); });
  }
  int keepalives = 1000;

  // The first page of the scenario `name`.
  void play(const std::wstring& name) {
    if (name == L"keepalive") {
      keep_alive();
      return;
    }
    if (name == L"late-calls") {
      // Once the client has settled, the game site's login page loads itself again; while that
      // navigation is pending it makes a call (to the developer tools), which reaches
      // the client only after the new document's ContentLoading with freedom "late-messages".
      // Then the new document, at the same address, makes a call of its own.
      after(1000, [this] {
        const auto before = shown;
        const UINT64 reload = start(source);
        send(before, L"{\"id\":61,\"cmd\":\"webview|toggle_devtools\"}");
        commit(reload);
        complete(reload);
        send(shown, std::wstring(L"{\"id\":62,") + kTitle);
      });
      return;
    }
    if (name == L"drops") {
      // Once the client has settled, the login page makes a call and at once the player clicks
      // a link to a download, which the client hears of only a second later: with freedom
      // "drops-posts" what the client posts until the download has begun is dropped.
      after(1000, [this] {
        send(shown, std::wstring(L"{\"id\":70,") + kTitle);
        page_starts_download(L"https://play.velkaris.com/vlks/replay.zip");
      });
      return;
    }
    if (name == L"new-windows") {
      // The game site's login page, and frames in it, ask for windows: a link of the site's
      // own clicked, a pop-up opened by itself, a click in another origin's frame, an address
      // that is no web page, the local origin, and a click in a local frame.
      ask_for_window(L"https://play.velkaris.com/vlks/news.php", source, true);
      ask_for_window(L"https://popup.example/offer", source, false);
      ask_for_window(L"https://forum.example/thread", L"https://ads.example/banner.html", true);
      ask_for_window(L"file:///C:/windows/system32/calc.exe", source, true);
      ask_for_window(L"http://velkaris.localhost/index.html", source, true);
      ask_for_window(L"https://help.example/guide", L"http://velkaris.localhost/index.html", true);
      return;
    }
    if (name == L"permissions") {
      // The first page (the game site's login page) asks for every kind the runtime knows, and
      // one it does not (99); then a frame of another origin and a frame of the local origin
      // ask for autoplay.
      for (int kind = 0; kind <= 13; ++kind) ask_permission(source, kind);
      ask_permission(source, 99);
      ask_permission(L"https://ads.example/banner.html", 9);
      ask_permission(L"http://velkaris.localhost/index.html", 9);
      return;
    }
    if (name == L"fullscreen") {
      // An element of the first page asks for full screen (requestFullscreen) a second after
      // the load; the smoke test then leaves it with the window (Esc, F11), or after four more
      // seconds the page leaves it itself.
      after(1000, [this] {
        element_fullscreen(true);
        after(4000, [this] { element_fullscreen(false); });
      });
      return;
    }
    if (name == L"dialog") {
      // Once the client has settled (its start-up hooks run and done), a message dialog; while
      // it is open the page makes another call and loads a file of the local origin.
      after(1000, [this] {
        send(shown,
             L"{\"id\":30,\"cmd\":\"dialog|message\",\"args\":{\"message\":\"Replay saved\","
             L"\"title\":\"Replays\"}}");
      });
      after(2500, [this] {
        send(shown, std::wstring(L"{\"id\":31,") + kTitle);
        request(L"http://velkaris.localhost/main.js");
      });
    } else if (name == L"crashes") {
      // The renderer crashes three times within seconds; each time the client has had a
      // second to load the page again.
      for (UINT at : {500u, 1500u, 2500u}) after(at, [this] { fail(1); });
    } else if (name == L"hang") {
      // The renderer reports it is not answering every two seconds until the page loads again.
      hang_reports();
    } else if (name == L"menus") {
      // Once the client has settled: the page listens for the host's menu and tray events and
      // makes two menu items; menus_step goes on from the answers.
      after(1000, [this] {
        for (const wchar_t* message : {
                 L"{\"id\":41,\"cmd\":\"event|listen\",\"args\":{\"event\":\"velkaris://menu\"}}",
                 L"{\"id\":42,\"cmd\":\"event|listen\",\"args\":{\"event\":\"velkaris://tray\"}}",
                 L"{\"id\":43,\"cmd\":\"menu|new\",\"args\":{\"kind\":\"MenuItem\",\"options\":"
                 L"{\"id\":\"first\",\"text\":\"第一项\"}}}",
                 L"{\"id\":44,\"cmd\":\"menu|new\",\"args\":{\"kind\":\"Check\",\"options\":"
                 L"{\"id\":\"sound\",\"text\":\"声音\"}}}",
             }) {
          send(shown, message);
        }
      });
    }
  }

  // The page of =menus, answered: a menu of the two items popped up over the page (the smoke
  // test chooses the second), then a tray icon of the page's own holding it, and a window
  // placed beside that icon; the first release of a button over the icon removes it.
  void menus_step(const std::wstring& message) {
    auto answers = [&](const wchar_t* id) {
      return message.starts_with(std::wstring(L"{\"id\":") + id + L",");
    };
    auto rid = [&] {
      const std::size_t at = message.find(L"\"rid\":");
      if (at == std::wstring::npos) return std::wstring(L"0");
      const std::size_t from = at + 6;
      return message.substr(from, message.find_first_not_of(L"0123456789", from) - from);
    };
    if (answers(L"43")) {
      first_item = rid();
    } else if (answers(L"44")) {
      send(shown,
           L"{\"id\":45,\"cmd\":\"menu|new\",\"args\":{\"kind\":\"Menu\",\"options\":"
           L"{\"items\":[" +
               first_item + L"," + rid() + L"]}}}");
    } else if (answers(L"45")) {
      page_menu = rid();
      send(shown, L"{\"id\":46,\"cmd\":\"menu|popup\",\"args\":{\"rid\":" + page_menu +
                      L",\"position\":{\"x\":30,\"y\":30}}}");
    } else if (answers(L"46")) {
      send(shown,
           L"{\"id\":47,\"cmd\":\"tray|new\",\"args\":{\"options\":{\"id\":"
           L"\"page-tray\",\"menu\":" +
               page_menu +
               L",\"tooltip\":\"页面图标\","
               L"\"show_menu_on_left_click\":false}}}");
    } else if (answers(L"47")) {
      send(shown,
           L"{\"id\":48,\"cmd\":\"positioner|move_window\",\"args\":{\"position\":"
           L"\"TrayBottomLeft\",\"tray\":\"page-tray\"}}");
    } else if (!tray_removed && message.find(L"\"event\":\"velkaris://tray\"") == 1 &&
               message.find(L"\"button_state\":\"Up\"") != std::wstring::npos) {
      tray_removed = true;
      send(shown, L"{\"id\":49,\"cmd\":\"tray|remove_by_id\",\"args\":{\"id\":\"page-tray\"}}");
    }
  }
  void hang_reports() {
    if (source == L"about:blank" || reloaded_after_hang) return;
    fail(2);
    after(2000, [this] { hang_reports(); });
  }

  // The page at `page`, listening for "score", makes calls while navigations are under way.
  void meet_navigations(std::shared_ptr<Document> page) {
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
        send(shown, std::wstring(L"{\"id\":26,") + kTitle);
      });
    });
  }

  Settings settings;
  bool navigations_mode = false;
  std::wstring scenario;
  // VELKARIS_FAKE_WEBVIEW2_FAILS: how the site's addresses fail, and how many times more.
  int failure_status = 0;
  long failures_left = 0;
  bool reloaded_after_hang = false;
  bool called_bridge = false;
  bool asked_for_file = false;
  bool lost_browser = false;
  std::wstring first_item, page_menu;  // =menus: the page's resource ids
  bool tray_removed = false;
  static constexpr const wchar_t* kGamePage =
      L"https://play.velkaris.com/vlks/game.php?is_client=1&domain=s12";
  static constexpr const wchar_t* kOtherSite = L"https://elsewhere.example/";
  static constexpr const wchar_t* kTitle = L"\"cmd\":\"window|title\"}";  // after an id
  // The document the renderer shows (the view's Source), the navigations pending, and the
  // client's messages posted meanwhile.
  std::wstring source = L"about:blank";
  std::shared_ptr<Document> shown = std::make_shared<Document>(source);
  bool enveloped = false;
  struct LateMessage {
    std::wstring url, text, line;
  };
  std::vector<LateMessage> late_messages;
  UINT64 last_navigation = 0;
  std::vector<std::pair<UINT64, std::wstring>> pending;
  std::vector<std::wstring> in_flight;
  std::vector<Handler*> starting, content, completed, failed, messages, resources, fullscreen,
      permissions, new_windows;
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
    // Its last controller closed, the environment's browser process ends (unless it is going).
    browser_process_lost();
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
  Environment() {
    also = &kIidEnvironment;
    newer = &kIidEnvironment5;
  }
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, Handler* h) {
    log(std::wstring(L"CreateCoreWebView2Controller ") + (IsWindow(parent) ? L"window" : L"none"));
    check_handler(h, kControllerCompleted, L"CreateCoreWebView2Controller");
    h->AddRef();
    later([this, h] { call(h, reinterpret_cast<void*>(S_OK), &controller); });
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
  UNEXPECTED(get_BrowserVersionString)
  UNEXPECTED(add_NewBrowserVersionAvailable)
  UNEXPECTED(remove_NewBrowserVersionAvailable)
  // ICoreWebView2Environment2 to 4
  UNEXPECTED(CreateWebResourceRequest)
  UNEXPECTED(CreateCoreWebView2CompositionController)
  UNEXPECTED(CreateCoreWebView2PointerInfo)
  UNEXPECTED(GetAutomationProviderForWindow)
  // ICoreWebView2Environment5
  virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(Handler* h, INT64* token) {
    log(L"add_BrowserProcessExited");
    check_handler(h, kBrowserProcessExited, L"BrowserProcessExited");
    h->AddRef();
    exit_handlers.push_back(h);
    *token = static_cast<INT64>(exit_handlers.size());
    return S_OK;
  }
  UNEXPECTED(remove_BrowserProcessExited)
  Controller controller;
  std::vector<Handler*> exit_handlers;
  // The browser process was lost and has not yet released the profile.
  bool browser_going = false;
};

Environment* environment = nullptr;

// The browser process's end comes after its failure: at once, or (freedom "late-exit") two
// seconds later, as a busy computer takes to end the process and release the profile. Then the
// environment's BrowserProcessExited handlers hear of it.
void browser_process_lost() {
  if (environment->browser_going) return;
  environment->browser_going = true;
  after(takes_freedom(L"late-exit") ? 2000 : 1, [] {
    environment->browser_going = false;
    log(L"the browser process has exited");
    Object args;
    for (Handler* h : environment->exit_handlers) call(h, environment, &args);
  });
}

// Hands out the environment, or the failure VELKARIS_FAKE_WEBVIEW2_FAILURE names (an HRESULT in
// hex, e.g. 0x8007139F), as the runtime's completion callback does.
HRESULT create_environment(Handler* handler) {
  wchar_t failure[16] = L"";
  GetEnvironmentVariableW(L"VELKARIS_FAKE_WEBVIEW2_FAILURE", failure, 16);
  const auto result = static_cast<HRESULT>(std::wcstoul(failure, nullptr, 16));
  if (environment == nullptr) environment = new Environment;
  // A real runtime would find the profile still held by the old browser process.
  if (environment->browser_going) {
    log(L"unexpected environment created before the lost browser process has exited");
  }
  // What the engine paints before the first page.
  wchar_t background[16] = L"(none)";
  GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", background, 16);
  log(std::wstring(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR ") + background);
  check_handler(handler, kEnvironmentCompleted, L"the environment");
  if (takes_freedom(L"never-creates")) {
    log(L"the environment's creation never completes");
    return S_OK;
  }
  handler->AddRef();
  auto complete = [handler, result] {
    call(handler, reinterpret_cast<void*>(static_cast<std::uintptr_t>(result)),
         FAILED(result) ? nullptr : environment);
  };
  static int made = 0;
  ++made;
  if (made == 2 && takes_freedom(L"rebuild-fails-once")) {
    log(L"the second environment's creation fails");
    handler->AddRef();
    later([handler] { call(handler, reinterpret_cast<void*>(E_FAIL), nullptr); });
    return S_OK;
  }
  if (made > 1 && takes_freedom(L"slow-rebuild")) {
    log(L"the environment's creation takes a while");
    after(3000, complete);
  } else {
    later(complete);
  }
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

// What an options object the engine is given says of the options the client sets, read through
// ICoreWebView2EnvironmentOptions and ...Options7 (their first getters), declared here by hand.
struct OptionsInterface {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_first(void* out) = 0;
};
const GUID kIidOptions{
    0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
const GUID kIidOptions7{
    0xc48d539f, 0xe39f, 0x441c, {0xae, 0x68, 0x1f, 0x66, 0xe5, 0x70, 0xbd, 0xc5}};

std::wstring describe_options(IUnknown* options) {
  if (options == nullptr) return L"(none)";
  std::wstring text = L"[";
  OptionsInterface* found = nullptr;
  if (SUCCEEDED(options->QueryInterface(kIidOptions, reinterpret_cast<void**>(&found)))) {
    LPWSTR arguments = nullptr;
    found->get_first(&arguments);  // get_AdditionalBrowserArguments
    text += L"arguments=" + std::wstring(arguments != nullptr ? arguments : L"(none)");
    CoTaskMemFree(arguments);
    found->Release();
  }
  found = nullptr;
  if (SUCCEEDED(options->QueryInterface(kIidOptions7, reinterpret_cast<void**>(&found)))) {
    int kind = -1;
    found->get_first(&kind);  // get_ChannelSearchKind
    text += L" channel_search_kind=" + std::to_wstring(kind);
    found->Release();
  }
  return text + L"]";
}

// Built as EBWebView\x64\EmbeddedBrowserWebView.dll, the engine of a runtime laid out where
// the registry, a policy or the environment says one is: Microsoft's WebView2Loader.dll finds it
// there and calls this, as it calls a real runtime's engine, and so does the client's own
// fallback. Every argument is logged as it arrived ("engine entry ..."), so that the smoke
// tests can hold what the client passes against what Microsoft's loader passes.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type,
                                                LPCWSTR user_data_folder, IUnknown* options,
                                                Handler* handler) {
  log(std::wstring(L"engine entry: check_running_instance=") +
      (check_running_instance ? L"true" : L"false") + L" runtime_type=" +
      std::to_wstring(runtime_type) + L" user_data_folder=" +
      (user_data_folder != nullptr ? user_data_folder : L"(none)") + L" options=" +
      describe_options(options) + L" handler=" + (handler != nullptr ? L"given" : L"(none)"));
  log(L"CreateWebViewEnvironmentWithOptionsInternal " + std::to_wstring(runtime_type) + L" " +
      (user_data_folder != nullptr ? user_data_folder : L"(none)") + L" from " + own_path());
  return create_environment(handler);
}
