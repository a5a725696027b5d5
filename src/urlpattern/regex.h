// A compiled PCRE2 regular expression that many threads may match at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaris::urlpattern::detail {

class Regex {
 public:
  // `source` is in script syntax ("v" flag); it is translated to PCRE2 first. `jit` trades
  // compile time for faster matching.
  static base::Result<Regex> compile(std::string_view source, bool ignore_case, bool jit = true);

  struct Code;

  // Capturing groups of the source pattern.
  std::size_t capture_count() const { return capture_groups_.size(); }

  // Whole-subject match. On success fills `captures` (when given) with one entry per
  // capturing group, empty for groups that did not take part. Hitting the engine's
  // backtracking limits counts as no match.
  bool match(std::string_view subject,
             std::vector<std::optional<std::string_view>>* captures = nullptr) const;

 private:
  std::shared_ptr<const Code> code_;
  std::size_t group_count_ = 0;                // all PCRE2 groups, including the translation's own
  std::vector<std::uint32_t> capture_groups_;  // PCRE2 group number of each source capture
};

}  // namespace velkaris::urlpattern::detail
