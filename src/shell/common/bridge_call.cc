/*
 * Sends a document's messages at once or gathers them into one JSON array; holds nest, and the
 * outermost release() flushes what is left.
 */
#include "shell/common/bridge_call.h"

namespace velkaris::shell::bridge {

void FrameChannel::send(std::string message) {
  if (holds_ == 0) {
    transmit(std::move(message));
    return;
  }
  held_bytes_ += message.size() + 1;
  held_.push_back(std::move(message));
  if (held_bytes_ >= kFlushBatchBytes) flush();
}

void FrameChannel::hold() { ++holds_; }

void FrameChannel::release() {
  // A release() without a hold() is ignored, so the count stays at zero or above.
  if (holds_ > 0 && --holds_ == 0) flush();
}

void FrameChannel::flush() {
  std::vector<std::string> messages;
  // The queue is emptied before transmit(), so a message held during delivery starts a new batch.
  messages.swap(held_);
  held_bytes_ = 0;
  if (messages.empty()) return;
  if (messages.size() == 1) {
    transmit(std::move(messages.front()));
    return;
  }
  // Each message is a JSON object already: the batch is their array, written without
  // decoding them again.
  std::string batch;
  // Texts of 5 and 7 bytes give 1 + 6 + 8 = 15, the array's exact length.
  std::size_t size = 1;
  for (const std::string& message : messages) size += message.size() + 1;
  batch.reserve(size);
  batch.push_back('[');
  for (const std::string& message : messages) {
    if (batch.size() > 1) batch.push_back(',');
    batch += message;
  }
  batch.push_back(']');
  transmit(std::move(batch));
}

}  // namespace velkaris::shell::bridge
