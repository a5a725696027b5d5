// The channel between a web view and its page's web process: both ends on one main loop here.
#include "shell/backend/gtk/message_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace velkaris::shell::gtk {
namespace {

// Tests MessageSocket, which carries typed GVariant messages over a socket pair, with both ends
// served by the default main context in one thread. text_kind tells a socket which body type
// belongs to a kind: 't' is a number with a text, and null marks a kind as unknown. The fixture
// wraps the left end at once and keeps the right one as a bare descriptor, so that a test can
// either open a proper peer on it or write broken bytes by hand. Nothing is delivered until
// run_until turns the loop, and the tests then compare what each end's Received has gathered.
const GVariantType* text_kind(char kind) { return kind == 't' ? G_VARIANT_TYPE("(ts)") : nullptr; }

struct Received {
  std::vector<std::pair<guint64, std::string>> messages;
  int closed = 0;
};

class MessageSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    // Non-blocking, because both ends share one thread: a send that waited for room would keep the
    // other end from ever reading.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends), 0);
    left_ = std::make_unique<MessageSocket>(ends[0], text_kind, record(left_got_),
                                            [this] { ++left_got_.closed; });
    right_fd_ = ends[1];
  }
  void TearDown() override {
    if (!right_ && right_fd_ >= 0) close(right_fd_);
  }
  void open_right() {
    right_ = std::make_unique<MessageSocket>(right_fd_, text_kind, record(right_got_),
                                             [this] { ++right_got_.closed; });
  }
  // The callback holds a reference, so the Received has to outlive the socket it is given to.
  static MessageSocket::OnMessage record(Received& into) {
    return [&into](char, GVariant* body) {
      guint64 number = 0;
      const char* text = nullptr;
      // The & makes text point into the body instead of copying it; storing it as a std::string is
      // what lets it outlive the message.
      g_variant_get(body, "(t&s)", &number, &text);
      into.messages.emplace_back(number, text);
    };
  }
  // Runs the loop until `done` or nothing is left to do for a while.
  template <class Done>
  void run_until(Done done) {
    // Passes that did some work are not counted. After 200 idle ones, each with a sleep of a
    // millisecond, the wait gives up, so a lost message fails the checks that follow instead of
    // hanging the test.
    for (int idle = 0; !done() && idle < 200;) {
      if (!g_main_context_iteration(nullptr, FALSE)) {
        ++idle;
        g_usleep(1000);
      }
    }
  }
  void write_raw(const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would end the
    // whole test program.
    ASSERT_EQ(::send(right_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // Declared before the sockets and so destroyed after them, as their callbacks refer to these.
  Received left_got_;
  Received right_got_;
  std::unique_ptr<MessageSocket> left_;
  std::unique_ptr<MessageSocket> right_;
  int right_fd_ = -1;
};

TEST_F(MessageSocketTest, MessagesArriveWholeAndInOrderBothWaysEvenPastTheSocketsBuffer) {
  open_right();
  // 24 MiB: many times what the socket holds, so the sender's queue and the reader's partial
  // messages both come into play.
  const std::string big(24 << 20, 'x');
  const std::vector<std::pair<guint64, std::string>> sent = {
      {1, "first"}, {2, big}, {3, ""}, {4, "\xe5\x8f\x8c\xe7\xba\xbf"}};
  for (const auto& [number, text] : sent) {
    // Accepted in full although the loop has not run yet: what the socket cannot take has to wait
    // in the sender.
    ASSERT_TRUE(left_->send('t', g_variant_new("(ts)", number, text.c_str())));
  }
  ASSERT_TRUE(right_->send('t', g_variant_new("(ts)", guint64{9}, "back")));
  run_until(
      [&] { return right_got_.messages.size() == sent.size() && !left_got_.messages.empty(); });
  EXPECT_EQ(right_got_.messages, sent);
  EXPECT_EQ(left_got_.messages, (std::vector<std::pair<guint64, std::string>>{{9, "back"}}));
  EXPECT_EQ(left_got_.closed + right_got_.closed, 0);
}

TEST_F(MessageSocketTest, ThePeersEndClosesTheChannelOnceAfterWhatItSent) {
  open_right();
  ASSERT_TRUE(right_->send('t', g_variant_new("(ts)", guint64{1}, "last words")));
  // The message is followed directly by the end of the stream, and the reader must deliver the one
  // before it reports the other.
  right_.reset();
  run_until([&] { return left_got_.closed > 0; });
  EXPECT_EQ(left_got_.messages, (std::vector<std::pair<guint64, std::string>>{{1, "last words"}}));
  EXPECT_EQ(left_got_.closed, 1);
  EXPECT_FALSE(left_->is_open());
  EXPECT_FALSE(left_->send('t', g_variant_new("(ts)", guint64{2}, "too late")));
}

struct BrokenHeader {
  const char* name;
  std::string bytes;
};

class BrokenHeaderTest : public MessageSocketTest,
                         public ::testing::WithParamInterface<BrokenHeader> {};

TEST_P(BrokenHeaderTest, ClosesTheChannelAndDeliversNothingOfIt) {
  write_raw(GetParam().bytes);
  run_until([&] { return left_got_.closed > 0; });
  EXPECT_TRUE(left_got_.messages.empty());
  EXPECT_EQ(left_got_.closed, 1);
  EXPECT_FALSE(left_->is_open());
}

// A header is the body's length in four bytes, lowest first, and then the kind. The lengths are
// passed to std::string because the literals begin with zero bytes, at which it would otherwise
// stop.
INSTANTIATE_TEST_SUITE_P(
    Headers, BrokenHeaderTest,
    ::testing::Values(BrokenHeader{"UnknownKind", std::string("\0\0\0\0z", 5)},
                      // 2 GiB announced: more than any message may be, refused before it is read.
                      BrokenHeader{"Oversized", std::string("\0\0\0\x80t", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageSocketTest, AMalformedBodyReadsAsDefaultsInsteadOfBreakingTheReader) {
  // Eight bytes announced for "(ts)": too short for the number and the text's terminator.
  write_raw(std::string("\x08\0\0\0t", 5) + std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8));
  run_until([&] { return !left_got_.messages.empty(); });
  ASSERT_EQ(left_got_.messages.size(), 1u);
  // Only the framing decides whether the channel survives: the length was true, so the next
  // message could still be found.
  EXPECT_EQ(left_got_.messages[0].second, "");
  EXPECT_TRUE(left_->is_open());
}

TEST_F(MessageSocketTest, AnOwnerThatDestroysTheChannelInsideACallbackStopsTheRead) {
  int delivered = 0;
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends), 0);
  std::unique_ptr<MessageSocket> doomed;
  doomed = std::make_unique<MessageSocket>(
      ends[0], text_kind,
      [&](char, GVariant*) {
        ++delivered;
        // Destroys the socket while it is still reading. The second message is already in its
        // hands, but must not be delivered to an owner that has let go.
        doomed.reset();
      },
      [] {});
  MessageSocket sender(
      ends[1], text_kind, [](char, GVariant*) {}, [] {});
  // Both in one write, so that one read holds both.
  ASSERT_TRUE(sender.send('t', g_variant_new("(ts)", guint64{1}, "one")));
  ASSERT_TRUE(sender.send('t', g_variant_new("(ts)", guint64{2}, "two")));
  run_until([&] { return doomed == nullptr; });
  EXPECT_EQ(delivered, 1);
}

TEST_F(MessageSocketTest, AnOwnerMayDestroyTheChannelWhenToldOfItsEnd) {
  int told = 0;
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends), 0);
  std::unique_ptr<MessageSocket> doomed;
  doomed = std::make_unique<MessageSocket>(
      ends[0], text_kind, [](char, GVariant*) {},
      [&] {
        ++told;
        doomed.reset();
      });
  close(ends[1]);
  run_until([&] { return doomed == nullptr; });
  // The callback has freed the socket, which therefore may not touch its own members afterwards or
  // report the end again.
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace velkaris::shell::gtk
