// The application side of the host bridge in one web view, and the local origin.
//
// Calls arrive from the web extension (webext/bridge_extension.cc) with the calling frame's
// address as the web process knows it; each becomes a bridge call of the window. Answers and
// events go back to the frame's document that made the call, or nowhere once it is gone.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "shell/backend.h"

namespace velkaris::shell::gtk {

class PageBridge {
 public:
  PageBridge(WebKitWebView* view, std::string label, EventSink& sink);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // The view shows a new page: every frame of the old one has gone.
  void forget_frames();

 private:
  class Frame;
  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);

  WebKitWebView* view_;
  std::string label_;
  EventSink& sink_;
  // Frames by the web process's frame id; a frame's new document replaces its entry.
  std::map<guint64, std::shared_ptr<Frame>> frames_;
};

// Loads the bridge extension into the context's web processes and serves the application's
// own files under velkaris://localhost. Call before the context starts a web process.
void prepare_web_context(WebKitWebContext* context, EventSink& sink);

// The script expression the bridge script takes its transport from.
std::string bridge_transport_script();

}  // namespace velkaris::shell::gtk
