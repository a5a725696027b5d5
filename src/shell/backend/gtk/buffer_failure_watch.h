// Watches what the web engine writes on standard error for its reports that it cannot create
// its rendering buffers (render_path.h, is_buffer_failure).
//
// WebKitGTK has no signal for it: its UI and web processes print those lines with fprintf on
// the standard error they share (the web processes inherit ours), and then show nothing. So the
// descriptor is replaced by a pipe whose reader, a small process of its own, copies every byte
// on to the real standard error at once and sends each matching line back here. A process
// rather than a thread, so that what a crashing client writes last still gets out: the reader
// lives until the last writer (the client, its web processes, programs it started) has closed
// the pipe, and ignores the termination signals sent to the client's process group.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velkaris::shell::gtk {

class BufferFailureWatch {
 public:
  using Report = std::function<void(const std::string& line)>;

  // Starts watching `watched_fd` (standard error): `report` runs on the default GLib main
  // context for every matching line, without its newline. Nothing when the descriptor is not
  // open or the pipe or the reader cannot be made; standard error is then left as it was.
  static std::unique_ptr<BufferFailureWatch> start(Report report, int watched_fd = 2);

  // Stops reporting; the copying goes on, since other processes write into the pipe.
  ~BufferFailureWatch();
  BufferFailureWatch(const BufferFailureWatch&) = delete;
  BufferFailureWatch& operator=(const BufferFailureWatch&) = delete;

  struct State;

 private:
  explicit BufferFailureWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace velkaris::shell::gtk
