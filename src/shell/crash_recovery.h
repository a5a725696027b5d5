// What a web view does when the engine process behind its page dies: reload the page, unless
// the page keeps killing the engine, in which case it stops and leaves the choice to the player
// (a message page with a reload button) rather than reloading in a loop.
#pragma once

#include <chrono>
#include <deque>
#include <string_view>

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

// The message page shown in place of a page that keeps crashing, with its "重新加载" button.
// It stands in at the page's own address, so that reloading it reloads the page.
std::string_view crash_page_html();

}  // namespace velkaris::shell
