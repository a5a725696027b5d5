// The part of the WebView2 COM interface that the shell calls, declared by hand from the
// interface definitions Microsoft publishes for WebView2 (no SDK header is available to this
// build). A COM vtable is the interface's methods in their declaration order in those
// definitions, after the three IUnknown slots, with each derived interface appending its own.
// Slots the shell never calls are kept as placeholders so that the ones it does call sit at
// the right index; each called slot's index is pinned by a static_assert below, so a miscount
// breaks the build instead of calling the wrong method at run time.
#pragma once

#include <objidl.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace velkaris::shell::win32::wv2 {

using Slot = void*;  // a method the shell does not call

struct EventRegistrationToken {
  std::int64_t value;
};

struct Color {  // COREWEBVIEW2_COLOR
  BYTE a;
  BYTE r;
  BYTE g;
  BYTE b;
};

constexpr int kWebResourceContextAll = 0;  // COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL

// {E9632730-6E1E-43AB-B7B8-7B2C9E62E094}
inline constexpr GUID kIidCoreWebView2_8{
    0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
// {C979903E-D4CA-4228-92EB-47EE3FA96EAB}
inline constexpr GUID kIidController2{
    0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};

// The handler interfaces the shell implements, one per event or completion. The engine may ask
// a handler for its own interface before calling it; a handler answers to no other.
// ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler
inline constexpr GUID kIidEnvironmentCompletedHandler{
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// ICoreWebView2CreateCoreWebView2ControllerCompletedHandler
inline constexpr GUID kIidControllerCompletedHandler{
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
// ICoreWebView2NavigationStartingEventHandler
inline constexpr GUID kIidNavigationStartingHandler{
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
// ICoreWebView2ContentLoadingEventHandler
inline constexpr GUID kIidContentLoadingHandler{
    0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
// ICoreWebView2NavigationCompletedEventHandler
inline constexpr GUID kIidNavigationCompletedHandler{
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
// ICoreWebView2ProcessFailedEventHandler
inline constexpr GUID kIidProcessFailedHandler{
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
// ICoreWebView2WebMessageReceivedEventHandler
inline constexpr GUID kIidWebMessageReceivedHandler{
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
// ICoreWebView2WebResourceRequestedEventHandler
inline constexpr GUID kIidWebResourceRequestedHandler{
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
// ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler
inline constexpr GUID kIidAddScriptCompletedHandler{
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
// ICoreWebView2ExecuteScriptCompletedHandler
inline constexpr GUID kIidExecuteScriptCompletedHandler{
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};

#define VELKARIS_IUNKNOWN_SLOTS(Self)                                \
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self*, REFIID, void**); \
  ULONG(STDMETHODCALLTYPE* AddRef)(Self*);                           \
  ULONG(STDMETHODCALLTYPE* Release)(Self*)

struct Unknown;
struct Environment;
struct Controller;
struct CoreWebView2;
struct CoreWebView2_8;
struct Settings;
struct NavigationStartingArgs;
struct ContentLoadingArgs;
struct NavigationCompletedArgs;
struct ProcessFailedArgs;
struct WebMessageReceivedArgs;
struct WebResourceRequestedArgs;
struct WebResourceRequest;
struct WebResourceResponse;
struct Deferral;
struct Handler;  // any of the event and completion handlers: IUnknown + Invoke

struct UnknownVtbl {
  VELKARIS_IUNKNOWN_SLOTS(Unknown);
};
struct Unknown {
  const UnknownVtbl* vtbl;
};

// ICoreWebView2Environment
struct EnvironmentVtbl {
  VELKARIS_IUNKNOWN_SLOTS(Environment);
  HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)(Environment*, HWND, Handler*);
  HRESULT(STDMETHODCALLTYPE* CreateWebResourceResponse)
  (Environment*, IStream*, int, LPCWSTR, LPCWSTR, WebResourceResponse**);
};
struct Environment {
  const EnvironmentVtbl* vtbl;
};

// ICoreWebView2Controller, then ICoreWebView2Controller2
struct ControllerVtbl {
  VELKARIS_IUNKNOWN_SLOTS(Controller);
  Slot get_IsVisible;
  HRESULT(STDMETHODCALLTYPE* put_IsVisible)(Controller*, BOOL);
  Slot get_Bounds;
  HRESULT(STDMETHODCALLTYPE* put_Bounds)(Controller*, RECT);
  Slot get_ZoomFactor;
  Slot put_ZoomFactor;
  Slot add_ZoomFactorChanged;
  Slot remove_ZoomFactorChanged;
  Slot SetBoundsAndZoomFactor;
  HRESULT(STDMETHODCALLTYPE* MoveFocus)(Controller*, int);
  Slot add_MoveFocusRequested;
  Slot remove_MoveFocusRequested;
  Slot add_GotFocus;
  Slot remove_GotFocus;
  Slot add_LostFocus;
  Slot remove_LostFocus;
  Slot add_AcceleratorKeyPressed;
  Slot remove_AcceleratorKeyPressed;
  Slot get_ParentWindow;
  Slot put_ParentWindow;
  HRESULT(STDMETHODCALLTYPE* NotifyParentWindowPositionChanged)(Controller*);
  HRESULT(STDMETHODCALLTYPE* Close)(Controller*);
  HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(Controller*, CoreWebView2**);
  // ICoreWebView2Controller2
  Slot get_DefaultBackgroundColor;
  HRESULT(STDMETHODCALLTYPE* put_DefaultBackgroundColor)(Controller*, Color);
};
struct Controller {
  const ControllerVtbl* vtbl;
};

// ICoreWebView2 (61 slots), then up to ICoreWebView2_8
struct CoreWebView2Vtbl {
  VELKARIS_IUNKNOWN_SLOTS(CoreWebView2);
  HRESULT(STDMETHODCALLTYPE* get_Settings)(CoreWebView2*, Settings**);
  HRESULT(STDMETHODCALLTYPE* get_Source)(CoreWebView2*, LPWSTR*);
  HRESULT(STDMETHODCALLTYPE* Navigate)(CoreWebView2*, LPCWSTR);
  HRESULT(STDMETHODCALLTYPE* NavigateToString)(CoreWebView2*, LPCWSTR);
  HRESULT(STDMETHODCALLTYPE* add_NavigationStarting)
  (CoreWebView2*, Handler*, EventRegistrationToken*);
  Slot remove_NavigationStarting;
  HRESULT(STDMETHODCALLTYPE* add_ContentLoading)(CoreWebView2*, Handler*, EventRegistrationToken*);
  Slot remove_ContentLoading;
  Slot add_SourceChanged;
  Slot remove_SourceChanged;
  Slot add_HistoryChanged;
  Slot remove_HistoryChanged;
  HRESULT(STDMETHODCALLTYPE* add_NavigationCompleted)
  (CoreWebView2*, Handler*, EventRegistrationToken*);
  Slot remove_NavigationCompleted;
  Slot add_FrameNavigationStarting;
  Slot remove_FrameNavigationStarting;
  Slot add_FrameNavigationCompleted;
  Slot remove_FrameNavigationCompleted;
  Slot add_ScriptDialogOpening;
  Slot remove_ScriptDialogOpening;
  Slot add_PermissionRequested;
  Slot remove_PermissionRequested;
  HRESULT(STDMETHODCALLTYPE* add_ProcessFailed)(CoreWebView2*, Handler*, EventRegistrationToken*);
  Slot remove_ProcessFailed;
  HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)(CoreWebView2*, LPCWSTR, Handler*);
  Slot RemoveScriptToExecuteOnDocumentCreated;
  HRESULT(STDMETHODCALLTYPE* ExecuteScript)(CoreWebView2*, LPCWSTR, Handler*);
  Slot CapturePreview;
  HRESULT(STDMETHODCALLTYPE* Reload)(CoreWebView2*);
  Slot PostWebMessageAsJson;
  HRESULT(STDMETHODCALLTYPE* PostWebMessageAsString)(CoreWebView2*, LPCWSTR);
  HRESULT(STDMETHODCALLTYPE* add_WebMessageReceived)
  (CoreWebView2*, Handler*, EventRegistrationToken*);
  Slot remove_WebMessageReceived;
  Slot CallDevToolsProtocolMethod;
  Slot get_BrowserProcessId;
  Slot get_CanGoBack;
  Slot get_CanGoForward;
  Slot GoBack;
  Slot GoForward;
  Slot GetDevToolsProtocolEventReceiver;
  Slot Stop;
  Slot add_NewWindowRequested;
  Slot remove_NewWindowRequested;
  Slot add_DocumentTitleChanged;
  Slot remove_DocumentTitleChanged;
  Slot get_DocumentTitle;
  Slot AddHostObjectToScript;
  Slot RemoveHostObjectFromScript;
  HRESULT(STDMETHODCALLTYPE* OpenDevToolsWindow)(CoreWebView2*);
  Slot add_ContainsFullScreenElementChanged;
  Slot remove_ContainsFullScreenElementChanged;
  Slot get_ContainsFullScreenElement;
  HRESULT(STDMETHODCALLTYPE* add_WebResourceRequested)
  (CoreWebView2*, Handler*, EventRegistrationToken*);
  Slot remove_WebResourceRequested;
  HRESULT(STDMETHODCALLTYPE* AddWebResourceRequestedFilter)(CoreWebView2*, LPCWSTR, int);
  Slot RemoveWebResourceRequestedFilter;
  Slot add_WindowCloseRequested;
  Slot remove_WindowCloseRequested;
};
struct CoreWebView2 {
  const CoreWebView2Vtbl* vtbl;
};

struct CoreWebView2_8Vtbl {
  VELKARIS_IUNKNOWN_SLOTS(CoreWebView2_8);
  Slot v1[58];  // ICoreWebView2, after IUnknown
  Slot v2[7];   // ICoreWebView2_2
  Slot v3[5];   // ICoreWebView2_3
  Slot v4[4];   // ICoreWebView2_4
  Slot v5[2];   // ICoreWebView2_5
  Slot v6[1];   // ICoreWebView2_6
  Slot v7[1];   // ICoreWebView2_7
  Slot add_IsMutedChanged;
  Slot remove_IsMutedChanged;
  Slot get_IsMuted;
  HRESULT(STDMETHODCALLTYPE* put_IsMuted)(CoreWebView2_8*, BOOL);
};
struct CoreWebView2_8 {
  const CoreWebView2_8Vtbl* vtbl;
};

// ICoreWebView2Settings
struct SettingsVtbl {
  VELKARIS_IUNKNOWN_SLOTS(Settings);
  Slot get_IsScriptEnabled;
  Slot put_IsScriptEnabled;
  Slot get_IsWebMessageEnabled;
  HRESULT(STDMETHODCALLTYPE* put_IsWebMessageEnabled)(Settings*, BOOL);
  Slot get_AreDefaultScriptDialogsEnabled;
  Slot put_AreDefaultScriptDialogsEnabled;
  Slot get_IsStatusBarEnabled;
  HRESULT(STDMETHODCALLTYPE* put_IsStatusBarEnabled)(Settings*, BOOL);
  Slot get_AreDevToolsEnabled;
  HRESULT(STDMETHODCALLTYPE* put_AreDevToolsEnabled)(Settings*, BOOL);
  Slot get_AreDefaultContextMenusEnabled;
  Slot put_AreDefaultContextMenusEnabled;
  Slot get_AreHostObjectsAllowed;
  Slot put_AreHostObjectsAllowed;
  Slot get_IsZoomControlEnabled;
  HRESULT(STDMETHODCALLTYPE* put_IsZoomControlEnabled)(Settings*, BOOL);
};
struct Settings {
  const SettingsVtbl* vtbl;
};

// ICoreWebView2NavigationStartingEventArgs
struct NavigationStartingArgsVtbl {
  VELKARIS_IUNKNOWN_SLOTS(NavigationStartingArgs);
  HRESULT(STDMETHODCALLTYPE* get_Uri)(NavigationStartingArgs*, LPWSTR*);
  Slot get_IsUserInitiated;
  Slot get_IsRedirected;
  Slot get_RequestHeaders;
  Slot get_Cancel;
  HRESULT(STDMETHODCALLTYPE* put_Cancel)(NavigationStartingArgs*, BOOL);
  HRESULT(STDMETHODCALLTYPE* get_NavigationId)(NavigationStartingArgs*, UINT64*);
};
struct NavigationStartingArgs {
  const NavigationStartingArgsVtbl* vtbl;
};

// ICoreWebView2ContentLoadingEventArgs
struct ContentLoadingArgsVtbl {
  VELKARIS_IUNKNOWN_SLOTS(ContentLoadingArgs);
  Slot get_IsErrorPage;
  HRESULT(STDMETHODCALLTYPE* get_NavigationId)(ContentLoadingArgs*, UINT64*);
};
struct ContentLoadingArgs {
  const ContentLoadingArgsVtbl* vtbl;
};

// ICoreWebView2NavigationCompletedEventArgs
struct NavigationCompletedArgsVtbl {
  VELKARIS_IUNKNOWN_SLOTS(NavigationCompletedArgs);
  Slot get_IsSuccess;
  Slot get_WebErrorStatus;
  HRESULT(STDMETHODCALLTYPE* get_NavigationId)(NavigationCompletedArgs*, UINT64*);
};
struct NavigationCompletedArgs {
  const NavigationCompletedArgsVtbl* vtbl;
};

// ICoreWebView2ProcessFailedEventArgs
struct ProcessFailedArgsVtbl {
  VELKARIS_IUNKNOWN_SLOTS(ProcessFailedArgs);
  HRESULT(STDMETHODCALLTYPE* get_ProcessFailedKind)(ProcessFailedArgs*, int*);
};
struct ProcessFailedArgs {
  const ProcessFailedArgsVtbl* vtbl;
};
constexpr int kBrowserProcessExited = 0;  // COREWEBVIEW2_PROCESS_FAILED_KIND_...
constexpr int kRenderProcessExited = 1;
constexpr int kRenderProcessUnresponsive = 2;

// ICoreWebView2WebMessageReceivedEventArgs
struct WebMessageReceivedArgsVtbl {
  VELKARIS_IUNKNOWN_SLOTS(WebMessageReceivedArgs);
  HRESULT(STDMETHODCALLTYPE* get_Source)(WebMessageReceivedArgs*, LPWSTR*);
  Slot get_WebMessageAsJson;
  HRESULT(STDMETHODCALLTYPE* TryGetWebMessageAsString)(WebMessageReceivedArgs*, LPWSTR*);
};
struct WebMessageReceivedArgs {
  const WebMessageReceivedArgsVtbl* vtbl;
};

// ICoreWebView2WebResourceRequestedEventArgs
struct WebResourceRequestedArgsVtbl {
  VELKARIS_IUNKNOWN_SLOTS(WebResourceRequestedArgs);
  HRESULT(STDMETHODCALLTYPE* get_Request)(WebResourceRequestedArgs*, WebResourceRequest**);
  Slot get_Response;
  HRESULT(STDMETHODCALLTYPE* put_Response)(WebResourceRequestedArgs*, WebResourceResponse*);
  HRESULT(STDMETHODCALLTYPE* GetDeferral)(WebResourceRequestedArgs*, Deferral**);
};
struct WebResourceRequestedArgs {
  const WebResourceRequestedArgsVtbl* vtbl;
};

// ICoreWebView2WebResourceRequest
struct WebResourceRequestVtbl {
  VELKARIS_IUNKNOWN_SLOTS(WebResourceRequest);
  HRESULT(STDMETHODCALLTYPE* get_Uri)(WebResourceRequest*, LPWSTR*);
};
struct WebResourceRequest {
  const WebResourceRequestVtbl* vtbl;
};

// ICoreWebView2Deferral: the engine waits for Complete before it goes on with the event.
struct DeferralVtbl {
  VELKARIS_IUNKNOWN_SLOTS(Deferral);
  HRESULT(STDMETHODCALLTYPE* Complete)(Deferral*);
};
struct Deferral {
  const DeferralVtbl* vtbl;
};

struct WebResourceResponseVtbl {
  VELKARIS_IUNKNOWN_SLOTS(WebResourceResponse);
};
struct WebResourceResponse {
  const WebResourceResponseVtbl* vtbl;
};

// Every handler interface: IUnknown, then Invoke with two arguments.
struct HandlerVtbl {
  VELKARIS_IUNKNOWN_SLOTS(Handler);
  HRESULT(STDMETHODCALLTYPE* Invoke)(Handler*, void*, void*);
};
struct Handler {
  const HandlerVtbl* vtbl;
};

#undef VELKARIS_IUNKNOWN_SLOTS

// The signature of the loader's entry point (WebView2Loader.dll).
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder,
                                                              LPCWSTR user_data_folder,
                                                              Unknown* options, Handler* completed);

#define VELKARIS_PIN_SLOT(Vtbl, member, index) \
  static_assert(offsetof(Vtbl, member) == (index) * sizeof(void*), #Vtbl "::" #member)

VELKARIS_PIN_SLOT(EnvironmentVtbl, CreateCoreWebView2Controller, 3);
VELKARIS_PIN_SLOT(EnvironmentVtbl, CreateWebResourceResponse, 4);
VELKARIS_PIN_SLOT(ControllerVtbl, put_IsVisible, 4);
VELKARIS_PIN_SLOT(ControllerVtbl, put_Bounds, 6);
VELKARIS_PIN_SLOT(ControllerVtbl, MoveFocus, 12);
VELKARIS_PIN_SLOT(ControllerVtbl, NotifyParentWindowPositionChanged, 23);
VELKARIS_PIN_SLOT(ControllerVtbl, Close, 24);
VELKARIS_PIN_SLOT(ControllerVtbl, get_CoreWebView2, 25);
VELKARIS_PIN_SLOT(ControllerVtbl, put_DefaultBackgroundColor, 27);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, get_Settings, 3);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, get_Source, 4);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, Navigate, 5);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, NavigateToString, 6);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, add_NavigationStarting, 7);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, add_ContentLoading, 9);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, add_NavigationCompleted, 15);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, add_ProcessFailed, 25);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, AddScriptToExecuteOnDocumentCreated, 27);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, ExecuteScript, 29);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, Reload, 31);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, PostWebMessageAsString, 33);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, add_WebMessageReceived, 34);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, OpenDevToolsWindow, 51);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, add_WebResourceRequested, 55);
VELKARIS_PIN_SLOT(CoreWebView2Vtbl, AddWebResourceRequestedFilter, 57);
static_assert(sizeof(CoreWebView2Vtbl) == 61 * sizeof(void*), "ICoreWebView2 has 61 slots");
VELKARIS_PIN_SLOT(CoreWebView2_8Vtbl, put_IsMuted, 84);
VELKARIS_PIN_SLOT(SettingsVtbl, put_IsWebMessageEnabled, 6);
VELKARIS_PIN_SLOT(SettingsVtbl, put_IsStatusBarEnabled, 10);
VELKARIS_PIN_SLOT(SettingsVtbl, put_AreDevToolsEnabled, 12);
VELKARIS_PIN_SLOT(SettingsVtbl, put_IsZoomControlEnabled, 18);
VELKARIS_PIN_SLOT(NavigationStartingArgsVtbl, get_Uri, 3);
VELKARIS_PIN_SLOT(NavigationStartingArgsVtbl, put_Cancel, 8);
VELKARIS_PIN_SLOT(NavigationStartingArgsVtbl, get_NavigationId, 9);
VELKARIS_PIN_SLOT(ContentLoadingArgsVtbl, get_NavigationId, 4);
VELKARIS_PIN_SLOT(NavigationCompletedArgsVtbl, get_NavigationId, 5);
VELKARIS_PIN_SLOT(ProcessFailedArgsVtbl, get_ProcessFailedKind, 3);
VELKARIS_PIN_SLOT(WebMessageReceivedArgsVtbl, get_Source, 3);
VELKARIS_PIN_SLOT(WebMessageReceivedArgsVtbl, TryGetWebMessageAsString, 5);
VELKARIS_PIN_SLOT(WebResourceRequestedArgsVtbl, get_Request, 3);
VELKARIS_PIN_SLOT(WebResourceRequestedArgsVtbl, put_Response, 5);
VELKARIS_PIN_SLOT(WebResourceRequestedArgsVtbl, GetDeferral, 6);
VELKARIS_PIN_SLOT(DeferralVtbl, Complete, 3);
VELKARIS_PIN_SLOT(WebResourceRequestVtbl, get_Uri, 3);
VELKARIS_PIN_SLOT(HandlerVtbl, Invoke, 3);

#undef VELKARIS_PIN_SLOT

}  // namespace velkaris::shell::win32::wv2
