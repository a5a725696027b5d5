#include "shell/backend/gtk/message_socket.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace velkaris::shell::gtk {
namespace {

constexpr std::size_t kHeader = 5;
// What one wake-up reads at most before the loop runs its other sources again.
constexpr std::size_t kReadPerWakeUp = std::size_t{4} << 20;
constexpr std::size_t kReadChunk = 64 * 1024;
// WebKit dispatches its own IPC messages on the main loop at this priority (below input and
// timers, above drawing): the channel keeps their place.
constexpr int kPriority = G_PRIORITY_HIGH_IDLE;

std::uint32_t read_length(const char* header) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(header);
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

GSource* watch(int fd, GIOCondition condition, GUnixFDSourceFunc callback, gpointer data) {
  GSource* source = g_unix_fd_source_new(fd, condition);
  g_source_set_priority(source, kPriority);
  g_source_set_callback(source, G_SOURCE_FUNC(callback), data, nullptr);
  g_source_attach(source, g_main_context_get_thread_default());
  return source;
}

void drop_source(GSource*& source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

}  // namespace

MessageSocket::MessageSocket(int fd, const GVariantType* (*type_of)(char kind),
                             OnMessage on_message, OnClosed on_closed)
    : fd_(fd),
      type_of_(type_of),
      on_message_(std::move(on_message)),
      on_closed_(std::move(on_closed)) {
  read_source_ =
      watch(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, this);
}

MessageSocket::~MessageSocket() { close(false); }

bool MessageSocket::send(char kind, GVariant* body) {
  g_variant_ref_sink(body);
  if (!is_open()) {
    g_variant_unref(body);
    return false;
  }
  const gsize size = g_variant_get_size(body);
  // The peer would take it for a broken channel, and drop everything after it.
  if (size > kMaxBody) {
    g_variant_unref(body);
    return false;
  }
  const std::size_t at = output_.size();
  output_.resize(at + kHeader + size);
  char* header = output_.data() + at;
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((size >> (8 * i)) & 0xff);
  header[4] = kind;
  // Not g_variant_store(): it wants its destination aligned for the body's type.
  if (size > 0) std::memcpy(header + kHeader, g_variant_get_data(body), size);
  g_variant_unref(body);
  if (write_source_ == nullptr) write_pending();
  return true;
}

void MessageSocket::write_pending() {
  while (output_sent_ < output_.size()) {
    const ssize_t sent = ::send(fd_, output_.data() + output_sent_, output_.size() - output_sent_,
                                MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      output_sent_ += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (write_source_ == nullptr) {
        write_source_ = watch(fd_, G_IO_OUT, on_writable, this);
      }
      return;
    }
    // The peer has gone. What it did send is still read, and the end of the stream closes
    // the channel from the reading side.
    output_sent_ = output_.size();
  }
  output_.clear();
  output_sent_ = 0;
  drop_source(write_source_);
}

gboolean MessageSocket::on_writable(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<MessageSocket*>(data);
  self->write_pending();
  // write_pending removes this source itself once everything has gone.
  return G_SOURCE_CONTINUE;
}

gboolean MessageSocket::on_readable(gint, GIOCondition, gpointer data) {
  static_cast<MessageSocket*>(data)->read_available();
  return G_SOURCE_CONTINUE;
}

void MessageSocket::read_available() {
  std::size_t read_now = 0;
  bool ended = false;
  while (read_now < kReadPerWakeUp) {
    const std::size_t at = input_.size();
    input_.resize(at + kReadChunk);
    const ssize_t got = ::recv(fd_, input_.data() + at, kReadChunk, MSG_DONTWAIT);
    input_.resize(at + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got > 0) {
      read_now += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    ended = true;  // the end of the stream, or a broken socket
    break;
  }
  if (!deliver_messages()) return;
  if (ended) close(true);
}

bool MessageSocket::deliver_messages() {
  std::weak_ptr<bool> alive = alive_;
  std::size_t used = 0;
  while (input_.size() - used >= kHeader) {
    const char* header = input_.data() + used;
    const std::size_t size = read_length(header);
    const GVariantType* type = type_of_(header[4]);
    if (size > kMaxBody || type == nullptr) {
      close(true);
      return false;
    }
    if (input_.size() - used - kHeader < size) break;
    // Copied: GVariant wants its data aligned, and the buffer moves as it grows.
    GBytes* bytes = g_bytes_new(header + kHeader, size);
    GVariant* body = g_variant_ref_sink(g_variant_new_from_bytes(type, bytes, FALSE));
    g_bytes_unref(bytes);
    used += kHeader + size;
    const char kind = header[4];
    on_message_(kind, body);
    g_variant_unref(body);
    // The callback may have closed or destroyed this channel.
    if (alive.expired() || !is_open()) return false;
  }
  input_.erase(0, used);
  return true;
}

void MessageSocket::close(bool tell) {
  if (fd_ < 0) return;
  drop_source(read_source_);
  drop_source(write_source_);
  ::close(fd_);
  fd_ = -1;
  input_.clear();
  output_.clear();
  output_sent_ = 0;
  // Last, and through a copy: the owner may destroy this object when it hears of the end.
  if (tell && on_closed_) {
    const OnClosed told = std::move(on_closed_);
    told();
  }
}

}  // namespace velkaris::shell::gtk
