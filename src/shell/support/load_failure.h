// What a web view does when its page cannot be loaded: the page it shows in its place says what
// happened in the player's words (no network, the site did not answer, an untrusted
// certificate, anything else) and offers a reload; and, but for an untrusted certificate, the
// view tries the page again by itself, further apart each time, so that a player who waits gets
// the game back without touching anything. A certificate the engine does not trust is never
// retried into success, and no page ever offers to go on to that site.
#pragma once

#include <chrono>

#include "shell/common/texts.h"

namespace velkaris::shell {

enum class LoadFailure { kNoConnection, kNoAnswer, kNotSecure, kFailed };

// "no connection", "no answer", "not secure", "failed": for lines on standard error.
std::string_view load_failure_name(LoadFailure failure);

// Whether the view tries again by itself (and when the network comes back).
inline bool retried_by_itself(LoadFailure failure) { return failure != LoadFailure::kNotSecure; }

// The waits between the tries of one failing address: 2, 4, 8, … seconds, at most a minute.
// Reset once a page has loaded.
class RetryBackoff {
 public:
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{60};

  // The wait before the next try; each call doubles the one after it.
  std::chrono::seconds next();
  void reset() { next_ = kFirst; }

 private:
  std::chrono::seconds next_ = kFirst;
};

// The page shown in place of the page that failed, in the words of `texts.load_failure`. It
// stands in at the failed page's own address: its button reloads, which the backend turns into
// a load of that address.
std::string load_failure_page_html(const Texts& texts, LoadFailure failure);

}  // namespace velkaris::shell
