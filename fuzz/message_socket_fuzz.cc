// libFuzzer target for the Linux backend's channel to its web processes, as the view reads it.
// Input: the bytes a web process's page writes to its socket, ending with the end of the
// stream. Every message must reach the handler whole and typed, and the channel must end
// exactly once, whatever the headers and bodies claim.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/backend/gtk/message_socket.h"
#include "shell/backend/gtk/page_channel.h"

namespace {

namespace channel = velkaris::shell::gtk::page_channel;
using velkaris::shell::gtk::MessageSocket;

// What the view does with each message: every field read, as the bridge reads it.
void read_message(char kind, GVariant* body) {
  if (!g_variant_is_of_type(body, channel::view_receives(kind))) std::abort();
  guint64 frame_id = 0;
  guint64 document = 0;
  if (kind == channel::kDocument) {
    g_variant_get(body, "(tt)", &frame_id, &document);
    return;
  }
  const char* url = nullptr;
  gboolean opaque = FALSE;
  const char* text = nullptr;
  g_variant_get(body, "(tt&sb&s)", &frame_id, &document, &url, &opaque, &text);
  if (url == nullptr || text == nullptr || !g_utf8_validate(url, -1, nullptr) ||
      !g_utf8_validate(text, -1, nullptr)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return 0;
  int ended = 0;
  {
    MessageSocket reader(ends[0], channel::view_receives, read_message, [&ended] { ++ended; });
    std::size_t written = 0;
    bool writer_open = true;
    while (ended == 0) {
      if (writer_open && written < size) {
        const ssize_t sent =
            ::send(ends[1], data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) written += static_cast<std::size_t>(sent);
      }
      if (writer_open && written == size) {
        close(ends[1]);
        writer_open = false;
      }
      g_main_context_iteration(nullptr, FALSE);
    }
    if (writer_open) close(ends[1]);
  }
  if (ended != 1) std::abort();
  return 0;
}
