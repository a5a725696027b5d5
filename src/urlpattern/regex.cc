#include "urlpattern/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>
#include <vector>

#include "urlpattern/regexp_translate.h"

namespace velkaris::urlpattern::detail {
namespace {

// Bounds on one match, so a pathological pattern costs milliseconds, not minutes.
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;
constexpr std::uint32_t kHeapLimitKiB = 16 * 1024;
// Longest translated pattern handed to PCRE2.
constexpr std::size_t kMaxPatternBytes = 4 * 1024 * 1024;
// Lookbehinds of varying length run as a search of their own each time the match reaches
// them. These bound the searches one match may start, the backtracking of each, and the
// candidate ends all of them together may check, so that their total stays within a few
// times the cost of one match at kMatchLimit.
constexpr int kMaxLookbehindSearches = 500;
constexpr std::uint32_t kLookbehindMatchLimit = 50'000;
constexpr long kMaxLookbehindEndChecks = 1'000'000;
// The callout that ends a lookbehind's search, where it checks the search ended in place.
constexpr std::uint32_t kEndOfLookbehind = 255;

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
  // The lookbehinds its callouts stand for (see LookbehindCallout), in callout order.
  struct Lookbehind {
    std::shared_ptr<const Code> search;  // matches the lookbehind's text, then checks its end
    bool negative = false;
  };
  std::vector<Lookbehind> lookbehinds;
};

namespace {

bool is_lookbehind_length_error(int error_code) {
  return error_code == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH ||
         error_code == PCRE2_ERROR_LOOKBEHIND_TOO_COMPLICATED ||
         error_code == PCRE2_ERROR_LOOKBEHIND_TOO_LONG;
}

base::Error pcre2_error(int error_code) {
  PCRE2_UCHAR message[256];
  pcre2_get_error_message(error_code, message, sizeof message);
  return base::Error{std::string("Invalid regular expression: ") +
                     reinterpret_cast<const char*>(message)};
}

// What one match may still spend on lookbehind searches, shared by all of them.
struct LookbehindBudget {
  int searches = kMaxLookbehindSearches;
  long end_checks = kMaxLookbehindEndChecks;
};

// State of one search for a match or a lookbehind, handed to the callouts.
struct CalloutState {
  const Regex::Code* code;
  std::size_t lookbehind_end;  // where a lookbehind's text must end
  LookbehindBudget* budget;
};

int run_callout(pcre2_callout_block* block, void* data);

// A match context for `code` with its callouts; `context` is null when out of memory.
struct CalloutContext {
  // For the match itself.
  CalloutContext(const Regex::Code& code, LookbehindBudget* budget)
      : state{&code, 0, budget}, context(pcre2_match_context_copy(match_context())) {
    if (context != nullptr) pcre2_set_callout(context, run_callout, &state);
  }
  // For a lookbehind's search, whose text must end at `lookbehind_end`.
  CalloutContext(const Regex::Code& search, std::size_t lookbehind_end, LookbehindBudget* budget)
      : CalloutContext(search, budget) {
    state.lookbehind_end = lookbehind_end;
    if (context == nullptr) return;
    pcre2_set_match_limit(context, kLookbehindMatchLimit);
    // The text cannot start after the place it must end.
    pcre2_set_offset_limit(context, lookbehind_end);
  }
  ~CalloutContext() { pcre2_match_context_free(context); }
  CalloutContext(const CalloutContext&) = delete;
  CalloutContext& operator=(const CalloutContext&) = delete;

  CalloutState state;
  pcre2_match_context* context;
};

// Whether `lookbehind` finds its text ending at `end`: 1 or 0, or a PCRE2 error.
int search_lookbehind(const Regex::Code& search, const pcre2_callout_block& block, std::size_t end,
                      LookbehindBudget* budget) {
  if (--budget->searches < 0) return PCRE2_ERROR_MATCHLIMIT;
  const CalloutContext context(search, end, budget);
  // The outer match is using this thread's match data.
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  if (context.context == nullptr || data == nullptr) {
    pcre2_match_data_free(data);
    return PCRE2_ERROR_NOMEMORY;
  }
  const int rc =
      pcre2_match(search.code, block.subject, block.subject_length, 0, 0, data, context.context);
  pcre2_match_data_free(data);
  if (rc >= 0) return 1;
  return rc == PCRE2_ERROR_NOMATCH ? 0 : rc;
}

// 0 lets the match go on, 1 makes it backtrack, a negative value ends it.
int run_callout(pcre2_callout_block* block, void* data) {
  const CalloutState& state = *static_cast<const CalloutState*>(data);
  if (block->callout_number == kEndOfLookbehind) {
    if (--state.budget->end_checks < 0) return PCRE2_ERROR_MATCHLIMIT;
    return block->current_position == state.lookbehind_end ? 0 : 1;
  }
  const std::size_t index = block->callout_number - 1;
  if (index >= state.code->lookbehinds.size()) return PCRE2_ERROR_CALLOUT;
  const Regex::Code::Lookbehind& lookbehind = state.code->lookbehinds[index];
  const int found =
      search_lookbehind(*lookbehind.search, *block, block->current_position, state.budget);
  if (found < 0) return found;
  return (found == 1) != lookbehind.negative ? 0 : 1;
}

base::Result<std::shared_ptr<Regex::Code>> compile_code(std::string_view source, bool ignore_case,
                                                        bool jit, bool lookbehind_search);

// PCRE2 compiles lookbehinds of one length per alternative only; the others become
// callouts, tried when PCRE2 refuses the plain translation.
base::Result<std::shared_ptr<Regex::Code>> compile_translation(const Translation& translation,
                                                               bool ignore_case, bool jit,
                                                               bool lookbehind_search,
                                                               int* error_code) {
  std::string pattern = translation.pattern;
  // A lookbehind's search ends with a callout that accepts only its required end.
  if (lookbehind_search)
    pattern = "(?:" + pattern + ")(?C" + std::to_string(kEndOfLookbehind) + ")";
  if (pattern.size() > kMaxPatternBytes) return base::Error{"Regular expression is too large"};
  std::uint32_t options =
      PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
  if (ignore_case) options |= PCRE2_CASELESS;
  if (lookbehind_search) options |= PCRE2_USE_OFFSET_LIMIT;
  // PCRE2 makes a repeat possessive where backtracking into it could not change the outcome,
  // and it judges that by looking past callouts; a callout can fail where the next item
  // would not.
  if (lookbehind_search || !translation.lookbehinds.empty()) options |= PCRE2_NO_AUTO_POSSESS;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       options, error_code, &error_offset, nullptr);
  if (compiled == nullptr) return pcre2_error(*error_code);
  // The interpreter remains the fallback when JIT is unavailable.
  if (jit) pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
  auto code = std::make_shared<Regex::Code>(compiled);
  for (const LookbehindCallout& lookbehind : translation.lookbehinds) {
    base::Result<std::shared_ptr<Regex::Code>> search =
        compile_code(lookbehind.source, ignore_case, jit, true);
    if (!search) return search.error();
    code->lookbehinds.push_back({std::move(search.value()), lookbehind.negative});
  }
  return code;
}

base::Result<std::shared_ptr<Regex::Code>> compile_code(std::string_view source, bool ignore_case,
                                                        bool jit, bool lookbehind_search) {
  TranslateOptions options;
  options.ignore_case = ignore_case;
  const Translation plain = VELKARIS_TRY(translate_regexp(source, options));
  int error_code = 0;
  base::Result<std::shared_ptr<Regex::Code>> code =
      compile_translation(plain, ignore_case, jit, lookbehind_search, &error_code);
  if (code || !is_lookbehind_length_error(error_code)) return code;
  options.lookbehind_callouts = true;
  const Translation with_callouts = VELKARIS_TRY(translate_regexp(source, options));
  error_code = 0;
  code = compile_translation(with_callouts, ignore_case, jit, lookbehind_search, &error_code);
  if (!code && is_lookbehind_length_error(error_code)) {
    return base::Error{
        "Invalid regular expression: a lookbehind of varying length may not capture or refer "
        "to groups"};
  }
  return code;
}

}  // namespace

base::Result<Regex> Regex::compile(std::string_view source, bool ignore_case, bool jit) {
  std::shared_ptr<Code> code = VELKARIS_TRY(compile_code(source, ignore_case, jit, false));
  Regex regex;
  std::uint32_t groups = 0;
  pcre2_pattern_info(code->code, PCRE2_INFO_CAPTURECOUNT, &groups);
  regex.group_count_ = groups;
  for (std::size_t i = 1;; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'c');
    const int number =
        pcre2_substring_number_from_name(code->code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
    if (number < 0) break;
    regex.capture_groups_.push_back(static_cast<std::uint32_t>(number));
  }
  regex.code_ = std::move(code);
  return regex;
}

bool Regex::match(std::string_view subject,
                  std::vector<std::optional<std::string_view>>* captures) const {
  if (!code_) return false;
  const MatchData match_data(group_count_ + 1);
  pcre2_match_data* data = match_data.get();
  if (data == nullptr) return false;
  int rc = 0;
  if (code_->lookbehinds.empty()) {
    rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                     0, data, match_context());
  } else {
    LookbehindBudget budget;
    const CalloutContext context(*code_, &budget);
    if (context.context == nullptr) return false;
    rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                     0, data, context.context);
  }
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
