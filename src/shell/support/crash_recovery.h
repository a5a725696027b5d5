// What a web view does when the engine process behind its page dies or hangs: reload the page,
// unless the page keeps killing the engine, in which case it stops and leaves the choice to the
// player (a message page with a reload button) rather than reloading in a loop. A renderer that
// has stopped answering gets a grace period first: a busy computer recovers, and reloading would
// throw away the player's session.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/common/texts.h"

namespace velkaris::shell {

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // The third crash within a minute stops the automatic reloads.
  static constexpr int kMaxCrashes = 3;
  static constexpr std::chrono::seconds kWindow{60};

  enum class Action { kReload, kShowMessage };
  Action on_crash(Clock::time_point now);

 private:
  std::deque<Clock::time_point> crashes_;
};

// Reports of a renderer that does not answer. The engine repeats its report every few seconds
// for as long as the renderer stays hung; only one hung for the whole grace period is given up.
class HangWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kGrace{15};
  // Reports further apart than this belong to separate hangs: the renderer answered in between.
  static constexpr std::chrono::seconds kGap{10};

  enum class Action { kWait, kReload };
  Action on_unresponsive(Clock::time_point now);
  // A new document replaced the hung one.
  void reset() { first_.reset(); }

 private:
  std::optional<Clock::time_point> first_;
  Clock::time_point last_{};
};

// The message page shown in place of a page that keeps crashing, in the words of `texts`
// (crash_page_message, and crash_page_reload_button on its button). Without `return_address` it
// stands in at the page's own address (its button reloads, which the backend turns into a load
// of that address); with one, its button goes there.
std::string crash_page_html(const Texts& texts, std::string_view return_address = {});

}  // namespace velkaris::shell
