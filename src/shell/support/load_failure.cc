#include "shell/support/load_failure.h"

#include <algorithm>

#include "shell/support/stand_in_page.h"

namespace velkaris::shell {

std::string_view load_failure_name(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::kNoConnection:
      return "no connection";
    case LoadFailure::kNoAnswer:
      return "no answer";
    case LoadFailure::kNotSecure:
      return "not secure";
    case LoadFailure::kFailed:
      return "failed";
  }
  return "failed";
}

std::chrono::seconds RetryBackoff::next() {
  const std::chrono::seconds wait = next_;
  next_ = std::min(next_ * 2, kLongest);
  return wait;
}

std::string load_failure_page_html(const Texts& texts, LoadFailure failure) {
  const LoadFailureTexts& words = texts.load_failure;
  const PageWords* what = &words.failed;
  switch (failure) {
    case LoadFailure::kNoConnection:
      what = &words.no_connection;
      break;
    case LoadFailure::kNoAnswer:
      what = &words.no_answer;
      break;
    case LoadFailure::kNotSecure:
      what = &words.not_secure;
      break;
    case LoadFailure::kFailed:
      break;
  }
  StandInPage page{.title = what->title,
                   .paragraphs = {what->text},
                   .button = words.reload_button,
                   .return_address = {}};
  if (retried_by_itself(failure) && !words.retrying.empty())
    page.paragraphs.push_back(words.retrying);
  return stand_in_page_html(page);
}

}  // namespace velkaris::shell
