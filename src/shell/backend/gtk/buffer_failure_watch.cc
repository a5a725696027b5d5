#include "shell/backend/gtk/buffer_failure_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "shell/backend/gtk/render_path.h"

namespace velkaris::shell::gtk {
namespace {

// The reader's descriptors, moved to fixed numbers before it closes every other one.
constexpr int kPipeIn = 3;
constexpr int kRealStderr = 4;
constexpr int kReports = 5;
// The part of a line that is matched and reported; the whole line is copied on regardless.
constexpr std::size_t kLineLimit = 512;

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The reader process, forked from a client that may already run threads: from here on only
// system calls and plain computation, nothing that allocates or takes a lock, until _exit.
[[noreturn]] void copy_and_match(int pipe_in, int real_stderr, int reports) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // The client's process group gets these when the player or a session ends it; the client
  // still writes its last lines after them.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
    sigaction(signal_number, &ignore, nullptr);
  }
  // Moved in an order that never overwrites a descriptor still to be moved: each source is
  // first copied above the fixed numbers.
  const int sources[] = {fcntl(pipe_in, F_DUPFD, 16), fcntl(real_stderr, F_DUPFD, 16),
                         fcntl(reports, F_DUPFD, 16)};
  const int targets[] = {kPipeIn, kRealStderr, kReports};
  for (int i = 0; i < 3; ++i) {
    if (sources[i] < 0 || dup2(sources[i], targets[i]) < 0) _exit(1);
  }
  close_range(kReports + 1, ~0U, 0);

  char buffer[4096];
  char line[kLineLimit + 1];
  std::size_t line_size = 0;
  bool reports_open = true;
  for (;;) {
    const ssize_t got = read(kPipeIn, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) _exit(0);  // every writer is gone
    // A real standard error that went away (a closed terminal) loses the text, not the watch.
    write_all(kRealStderr, buffer, static_cast<std::size_t>(got));
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        if (line_size < kLineLimit) line[line_size++] = buffer[i];
        continue;
      }
      if (reports_open && is_buffer_failure(std::string_view(line, line_size))) {
        line[line_size] = '\n';
        reports_open = write_all(kReports, line, line_size + 1);
      }
      line_size = 0;
    }
  }
}

}  // namespace

struct BufferFailureWatch::State {
  Report report;
  int watched_fd = -1;
  int real_stderr = -1;  // kept to put back should the reader die before the client
  int reports = -1;
  guint reports_source = 0;
  guint reader_source = 0;
  std::string partial;

  ~State() {
    if (reports_source != 0) g_source_remove(reports_source);
    if (reader_source != 0) g_source_remove(reader_source);
    if (reports >= 0) close(reports);
    if (real_stderr >= 0) close(real_stderr);
  }

  static gboolean on_reports(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<State*>(data);
    char buffer[1024];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
    if (got <= 0) {
      self->reports_source = 0;
      return G_SOURCE_REMOVE;
    }
    self->partial.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = self->partial.find('\n')) != std::string::npos;) {
      const std::string line = self->partial.substr(0, end);
      self->partial.erase(0, end + 1);
      self->report(line);
    }
    return G_SOURCE_CONTINUE;
  }

  static void on_reader_gone(GPid, gint, gpointer data) {
    auto* self = static_cast<State*>(data);
    self->reader_source = 0;
    // Writes into a pipe nobody reads would end the client with SIGPIPE.
    dup2(self->real_stderr, self->watched_fd);
  }
};

BufferFailureWatch::BufferFailureWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

BufferFailureWatch::~BufferFailureWatch() = default;

std::unique_ptr<BufferFailureWatch> BufferFailureWatch::start(Report report, int watched_fd) {
  if (fcntl(watched_fd, F_GETFD) < 0) return nullptr;
  int data[2];
  int reports[2];
  if (pipe2(data, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(reports, O_CLOEXEC) != 0) {
    close(data[0]);
    close(data[1]);
    return nullptr;
  }
  const int real_stderr = fcntl(watched_fd, F_DUPFD_CLOEXEC, 3);
  const pid_t reader = real_stderr >= 0 ? fork() : -1;
  if (reader == 0) copy_and_match(data[0], real_stderr, reports[1]);
  close(data[0]);
  close(reports[1]);
  if (reader < 0) {
    close(data[1]);
    close(reports[0]);
    if (real_stderr >= 0) close(real_stderr);
    return nullptr;
  }
  // Everything written from here on, by this process and by every process it starts, passes
  // through the reader (dup2 leaves the new descriptor inheritable).
  std::fflush(stderr);
  dup2(data[1], watched_fd);
  close(data[1]);

  auto state = std::make_unique<State>();
  state->report = std::move(report);
  state->watched_fd = watched_fd;
  state->real_stderr = real_stderr;
  state->reports = reports[0];
  g_unix_set_fd_nonblocking(reports[0], TRUE, nullptr);
  state->reports_source = g_unix_fd_add(reports[0], static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                                        &State::on_reports, state.get());
  state->reader_source = g_child_watch_add(reader, &State::on_reader_gone, state.get());
  return std::unique_ptr<BufferFailureWatch>(new BufferFailureWatch(std::move(state)));
}

}  // namespace velkaris::shell::gtk
