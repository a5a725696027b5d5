// A call as a backend hands it to the shell: the raw message and where it came from.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velkaris::shell::bridge {

// The frame a call came from, as the backend knows it. Replies and events for the frame go
// back through it; sending to a frame that has gone away does nothing.
class FrameChannel {
 public:
  virtual ~FrameChannel() = default;
  // One host-to-page message (see message.h). May be called on the event-loop thread only.
  virtual void send(std::string message) = 0;
};

struct BridgeCall {
  std::string window_label;
  std::string webview_label;
  // The calling frame's current address as the engine reports it, never as the page says.
  std::string frame_url;
  std::string message;  // the page's JSON text, undecoded
  std::shared_ptr<FrameChannel> frame;
};

}  // namespace velkaris::shell::bridge
