// A call as a backend hands it to the shell: the raw message and the document that sent it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velkaris::shell::bridge {

// The document a call came from, as the backend knows it. Replies and events for the document
// go back through it; sending to a document that has been replaced, or whose frame has gone
// away, does nothing.
class FrameChannel {
 public:
  virtual ~FrameChannel() = default;
  // One host-to-page message (see message.h). May be called on the event-loop thread only.
  virtual void send(std::string message) = 0;
  // Whether the document is still its frame's current one. A call from a document that has
  // been replaced is refused without running: its rights were those of its own address, and
  // whatever now shows in its frame must not inherit them.
  virtual bool current() const { return true; }
};

struct BridgeCall {
  std::string window_label;
  std::string webview_label;
  // The calling document's address, fixed by the engine when the document was created and
  // moved only by its own same-document navigations; never what the page says about itself,
  // and never the address a navigation in progress is heading for.
  std::string frame_url;
  // The document's security origin is opaque (a sandboxed frame without allow-same-origin, a
  // data: document): whatever its address, it holds no service rights.
  bool opaque_origin = false;
  std::string message;  // the page's JSON text, undecoded
  std::shared_ptr<FrameChannel> frame;
};

}  // namespace velkaris::shell::bridge
