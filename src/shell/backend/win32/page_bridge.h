// The application side of the host bridge in one WebView2 page, and the local origin.
//
// WebView2 gives no handle on a document: it raises WebMessageReceived for the view's top-level
// document with the sender's address only, in no fixed order with the navigation events (a gone
// document's message may come after the next document's ContentLoading), and
// PostWebMessageAsString posts to whatever document the view shows when the message gets there,
// or drops it while a navigation is pending (even one that never replaces the page: a download,
// a 204). So each document's page script makes a token of its own at its creation: its messages
// carry it, and it takes only the messages that carry it, in the order they were posted. A call
// runs as the shown document's only once the host knows the token for that document's; what is
// posted to it is kept until it says it has it, and posted again once no navigation is pending.
#pragma once

#include <cstdint>
#include <string>

#include "shell/backend/win32/webview_state.h"

namespace velkaris::shell::win32::webview {

// A new document began (ContentLoading): the one shown before is gone with whatever waited for
// it and its channel with its event listeners; the new one is asked for its token.
void document_began(State& state);

// The document is gone, or about to be reloaded: nothing more reaches it, its calls still
// waiting are refused, and its navigations end with it. No document counts as shown until the
// next one begins.
void forget_document(State& state);

// A top-level navigation started (NavigationStarting), committed a new document (ContentLoading)
// or ended (NavigationCompleted), by the engine's id for it.
void navigation_started(State& state, std::uint64_t id);
void navigation_committed(State& state, std::uint64_t id);
void navigation_ended(State& state, std::uint64_t id);

// A page's message (WebMessageReceived): a bridge call of the document that sent it, reported
// later(), or what the page script tells the host of its document.
void receive_message(State& state, ICoreWebView2WebMessageReceivedEventArgs* args);

// A request for the local origin (WebResourceRequested): answered from the loop, the engine
// waiting on a deferral.
void serve_local(State& state, ICoreWebView2WebResourceRequestedEventArgs* args);

// The bridge's transport in pages: WebView2's message channel, with the document's token.
std::string bridge_transport_script();

}  // namespace velkaris::shell::win32::webview
