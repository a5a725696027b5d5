/*
 * Decides from the times of crashes and hang reports, passed in by the caller, whether to reload,
 * and builds the page shown otherwise.
 */
#include "shell/support/crash_recovery.h"

#include "shell/support/stand_in_page.h"

namespace velkaris::shell {

// Crashes at 0, 20 and 59 seconds show the message; with the third at 60, the first has expired
// and the page reloads.
CrashRecovery::Action CrashRecovery::on_crash(Clock::time_point now) {
  while (!crashes_.empty() && now - crashes_.front() >= kWindow) crashes_.pop_front();
  crashes_.push_back(now);
  return static_cast<int>(crashes_.size()) >= kMaxCrashes ? Action::kShowMessage : Action::kReload;
}

HangWatch::Action HangWatch::on_unresponsive(Clock::time_point now) {
  if (!first_ || now - last_ > kGap) first_ = now;
  last_ = now;
  if (now - *first_ < kGrace) return Action::kWait;
  // The next report starts a new grace period.
  first_.reset();
  return Action::kReload;
}

std::string crash_page_html(const Texts& texts, std::string_view return_address) {
  return stand_in_page_html(StandInPage{.title = {},
                                        .paragraphs = {texts.crash_page_message},
                                        .button = texts.crash_page_reload_button,
                                        .return_address = std::string(return_address)});
}

}  // namespace velkaris::shell
