// The application side of the host bridge in one web view, and the local origin.
//
// Calls arrive from the web extension (webext/bridge_extension.cc) with the calling document's
// address as the web process knows it; each becomes a bridge call of the window. The extension
// also tells which document each frame shows: a call from any other document is refused, and
// answers and events go back to the document that made the call, or nowhere once it is gone.
// Each page of a web process gets a socket of its own for this (page_channel.h), and a page
// without one speaks in WebKit's user messages.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/backend/backend.h"

namespace velkaris::shell::gtk {

class PageBridge {
 public:
  PageBridge(WebKitWebView* view, std::string label, EventSink& sink);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // The web process has gone: none of its documents is shown any more.
  void forget_frames();

 private:
  class Frame;
  struct Link;
  // How a document's messages came: over a page's socket, or (no link) as user messages.
  struct Route {
    std::weak_ptr<Link> link;
    const Link* id = nullptr;
  };
  struct Announced {
    guint64 document = 0;
    const Link* via = nullptr;
  };
  // The document each frame shows, by frame id, as the web processes announce them, and the
  // way each announcement came: only that way may the document call, and be answered.
  using CurrentDocuments = std::map<guint64, Announced>;

  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  void on_channel_request(WebKitUserMessage* request);
  void on_link_message(const Route& route, char kind, GVariant* body);
  void on_link_closed(const Link* link);
  void on_document(guint64 frame_id, guint64 document, const Link* via);
  void on_call(GVariant* parameters, const Route& route);

  WebKitWebView* view_;
  std::string label_;
  EventSink& sink_;
  std::shared_ptr<CurrentDocuments> current_ = std::make_shared<CurrentDocuments>();
  // The channel of each frame's current document, once it has called.
  std::map<guint64, std::shared_ptr<Frame>> channels_;
  // The sockets of the view's pages, one for each web process that has shown it.
  std::vector<std::shared_ptr<Link>> links_;
};

// Starts the check of whether WebKit's sandbox can run here, which prepare_web_context() waits
// for: call it before making the first web context, so that the two overlap.
void begin_web_sandbox_check();

// Loads the bridge extension into the context's web processes and serves the application's
// own files under velkaris://localhost. Call before the context starts a web process.
void prepare_web_context(WebKitWebContext* context, EventSink& sink);

// The script expression the bridge script takes its transport from.
std::string bridge_transport_script();

}  // namespace velkaris::shell::gtk
