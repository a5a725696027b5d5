// A call as a backend hands it to the shell: the raw message and the document that sent it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkaris::shell::bridge {

// The document a call came from, as the backend knows it. Replies and events for the document
// go back through it; sending to a document that has been replaced, or whose frame has gone
// away, does nothing.
//
// Everything here runs on the event-loop thread only.
class FrameChannel {
 public:
  virtual ~FrameChannel() = default;
  // One host-to-page message (see message.h): sent now, or, while a batch of the document's
  // calls is being handled, with the batch's other answers when it ends.
  void send(std::string message);
  // Whether the document is still its frame's current one. A call from a document that has
  // been replaced is refused without running: its rights were those of its own address, and
  // whatever now shows in its frame must not inherit them.
  virtual bool current() const { return true; }

  // From hold() to release(), messages are collected and then go out as one batch (a JSON
  // array of them; a lone message as itself), so that a page that made many calls at once
  // pays for one delivery instead of one per answer. A batch that grows past
  // kFlushBatchBytes goes out at once and collecting goes on.
  void hold();
  void release();

  static constexpr std::size_t kFlushBatchBytes = 1024 * 1024;

 protected:
  // Delivers one message text to the document, or drops it if the document is gone.
  virtual void transmit(std::string message) = 0;

 private:
  void flush();

  int holds_ = 0;
  std::vector<std::string> held_;
  std::size_t held_bytes_ = 0;
};

// Holds a frame's messages for the scope of a batch of its calls.
class HeldMessages {
 public:
  explicit HeldMessages(std::shared_ptr<FrameChannel> frame) : frame_(std::move(frame)) {
    if (frame_) frame_->hold();
  }
  ~HeldMessages() {
    if (frame_) frame_->release();
  }
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;

 private:
  std::shared_ptr<FrameChannel> frame_;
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
