#include "urlpattern/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "urlpattern/regexp_translate.h"

namespace velkaris::urlpattern::detail {
namespace {

// Bounds on one match, so a pathological pattern costs milliseconds, not minutes.
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;
constexpr std::uint32_t kHeapLimitKiB = 16 * 1024;
// Longest translated pattern handed to PCRE2.
constexpr std::size_t kMaxPatternBytes = 4 * 1024 * 1024;

// Shared, immutable after creation: PCRE2 allows concurrent matching with one context.
pcre2_match_context* match_context() {
  static pcre2_match_context* const context = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    if (c != nullptr) {
      pcre2_set_match_limit(c, kMatchLimit);
      pcre2_set_depth_limit(c, kDepthLimit);
      pcre2_set_heap_limit(c, kHeapLimitKiB);
    }
    return c;
  }();
  return context;
}

#if defined(__MINGW32__)
// mingw-w64's runtime may free a thread's thread_local storage before it runs the destructors
// of the objects in it, so there each match has match data of its own.
class MatchData {
 public:
  explicit MatchData(std::size_t pairs)
      : data_(pcre2_match_data_create(static_cast<std::uint32_t>(pairs), nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data_); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* get() const { return data_; }

 private:
  pcre2_match_data* data_;
};
#else
// Match data is per thread and grows to the largest group count seen, so matching a
// compiled pattern allocates nothing once a thread has warmed up.
class ThreadMatchData {
 public:
  ~ThreadMatchData() { pcre2_match_data_free(data_); }
  pcre2_match_data* get(std::size_t pairs) {
    if (data_ == nullptr || pairs > pairs_) {
      pcre2_match_data_free(data_);
      pairs_ = std::max<std::size_t>(pairs, 16);
      data_ = pcre2_match_data_create(static_cast<std::uint32_t>(pairs_), nullptr);
      if (data_ == nullptr) pairs_ = 0;
    }
    return data_;
  }

 private:
  pcre2_match_data* data_ = nullptr;
  std::size_t pairs_ = 0;
};

thread_local ThreadMatchData thread_match_data;

// The thread's match data, for one match.
class MatchData {
 public:
  explicit MatchData(std::size_t pairs) : data_(thread_match_data.get(pairs)) {}
  pcre2_match_data* get() const { return data_; }

 private:
  pcre2_match_data* data_;
};
#endif

}  // namespace

struct Regex::Code {
  explicit Code(pcre2_code* c) : code(c) {}
  ~Code() { pcre2_code_free(code); }
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  pcre2_code* code;
};

base::Result<Regex> Regex::compile(std::string_view source, bool ignore_case, bool jit) {
  const std::string pattern = VELKARIS_TRY(translate_regexp(source));
  if (pattern.size() > kMaxPatternBytes) return base::Error{"Regular expression is too large"};
  std::uint32_t options =
      PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
  if (ignore_case) options |= PCRE2_CASELESS;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error_code, message, sizeof message);
    return base::Error{std::string("Invalid regular expression: ") +
                       reinterpret_cast<const char*>(message)};
  }
  // The interpreter remains the fallback when JIT is unavailable.
  if (jit) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  Regex regex;
  regex.code_ = std::make_shared<const Code>(code);
  std::uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  regex.group_count_ = groups;
  for (std::size_t i = 1;; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'c');
    const int number =
        pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
    if (number < 0) break;
    regex.capture_groups_.push_back(static_cast<std::uint32_t>(number));
  }
  return regex;
}

bool Regex::match(std::string_view subject,
                  std::vector<std::optional<std::string_view>>* captures) const {
  if (!code_) return false;
  const MatchData match_data(group_count_ + 1);
  pcre2_match_data* data = match_data.get();
  if (data == nullptr) return false;
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), 0, 0, data, match_context());
  if (rc < 0) return false;
  if (captures != nullptr) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    captures->assign(capture_groups_.size(), std::nullopt);
    const std::size_t set = static_cast<std::size_t>(rc);
    for (std::size_t i = 0; i < capture_groups_.size(); ++i) {
      const std::size_t group = capture_groups_[i];
      if (group >= set || ovector[2 * group] == PCRE2_UNSET) continue;
      (*captures)[i] =
          subject.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]);
    }
  }
  return true;
}

}  // namespace velkaris::urlpattern::detail
