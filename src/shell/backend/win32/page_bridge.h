// The application side of the host bridge in one WebView2 page, and the local origin.
//
// WebView2 gives no handle on a document: it raises WebMessageReceived for the view's top-level
// document with the sender's address, and PostWebMessageAsString posts to whatever document the
// view shows when the message gets there. So the bridge follows the view's navigation events to
// tell the documents apart, ties each call to the document that made it, and keeps what is sent
// to a document from reaching the next one.
#pragma once

#include <cstdint>
#include <string>

#include "shell/backend/win32/webview_state.h"

namespace velkaris::shell::win32::webview {

// The document the view showed is gone: whatever waited for it is dropped, and its channel with
// its event listeners goes. `key` is the next one's (empty while none has begun).
void replace_document(State& state, std::string key);

// The document is gone, or about to be reloaded: nothing more reaches it, calls of its still
// waiting are refused, and its navigations end with it. No document counts as shown until the
// next one begins.
void forget_document(State& state);

// What tells the documents the view shows apart, as far as an address can (see page_bridge.cc).
std::string document_key_of(std::string_view address);

// A top-level navigation started (NavigationStarting), committed a new document (ContentLoading)
// or ended (NavigationCompleted), by the engine's id for it.
void navigation_started(State& state, std::uint64_t id);
void navigation_committed(State& state, std::uint64_t id);
void navigation_ended(State& state, std::uint64_t id);

// A page's message (WebMessageReceived): a bridge call of the document that sent it, reported
// later().
void receive_message(State& state, ICoreWebView2WebMessageReceivedEventArgs* args);

// A request for the local origin (WebResourceRequested): answered from the loop, the engine
// waiting on a deferral.
void serve_local(State& state, ICoreWebView2WebResourceRequestedEventArgs* args);

// The bridge's transport in pages: WebView2's message channel.
std::string bridge_transport_script();

}  // namespace velkaris::shell::win32::webview
