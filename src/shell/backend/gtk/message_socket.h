// A private, ordered channel of GVariant messages between the application and one page of a
// web process, over one end of a socket pair each.
//
// WebKit's own messages cross two extra threads in each process (its IPC threads receive and
// send, the main thread handles), so a page's call and its answer wake six threads on their way.
// Over this socket each process's main thread reads and writes itself: the round trip wakes two.
// Both sides run it on their main loop and never block on it: what the peer cannot take yet
// waits in memory, in order.
//
// Each message is a header (body length, little-endian 32 bits; a kind byte) and the body: a
// GVariant in its serialised form, whose type the kind fixes. A peer that sends a header longer
// than kMaxBody, or an unknown kind, has broken the channel, which then closes.
#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velkaris::shell::gtk {

class MessageSocket {
 public:
  // Larger than anything a page may send whole: the host refuses such messages with its own
  // error, so the channel must carry them to it.
  static constexpr std::size_t kMaxBody = std::size_t{1} << 30;

  // `body` is a full (non-floating) reference for the call only, of the type the kind names.
  using OnMessage = std::function<void(char kind, GVariant* body)>;
  using OnClosed = std::function<void()>;

  // Takes `fd`, a connected stream socket, and watches it on the thread-default main context.
  // `type_of(kind)` gives the body type of each kind the peer may send, or nullptr for a kind
  // that breaks the channel. Either callback may destroy the channel.
  MessageSocket(int fd, const GVariantType* (*type_of)(char kind), OnMessage on_message,
                OnClosed on_closed);
  ~MessageSocket();
  MessageSocket(const MessageSocket&) = delete;
  MessageSocket& operator=(const MessageSocket&) = delete;

  // Queues the message (sinking a floating `body`); false, sending nothing, once the channel
  // has closed or for a body over kMaxBody.
  bool send(char kind, GVariant* body);
  bool is_open() const { return fd_ >= 0; }

 private:
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_writable(gint fd, GIOCondition condition, gpointer self);
  void read_available();
  void write_pending();
  // Hands out each whole message in `input_`; false when a callback closed or destroyed us.
  bool deliver_messages();
  void close(bool tell);

  int fd_;
  const GVariantType* (*type_of_)(char kind);
  OnMessage on_message_;
  OnClosed on_closed_;
  GSource* read_source_ = nullptr;
  GSource* write_source_ = nullptr;
  std::string input_;
  std::string output_;
  std::size_t output_sent_ = 0;
  // Gone with the object, so that a callback that destroys it ends the read.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velkaris::shell::gtk
