// One compiled component pattern: its pattern text, its regular expression and group names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/part.h"
#include "urlpattern/regex.h"
#include "urlpattern/result.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern::detail {

class CompiledComponent {
 public:
  static Result<CompiledComponent> compile(std::string_view input, EncodingCallback encode,
                                           const PatternOptions& options);

  const std::string& pattern_string() const { return pattern_string_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }

  bool test(std::string_view input) const;
  // Fills `out` on a match.
  bool exec(std::string_view input, ComponentMatch* out) const;

 private:
  // Most components are "*" or plain text; those skip the regular expression engine.
  enum class Shortcut { kNone, kAnything, kExact };

  bool exact_matches(std::string_view input) const;

  std::string pattern_string_;
  bool has_regexp_groups_ = false;
  Regex regex_;
  std::vector<std::string> names_;
  Shortcut shortcut_ = Shortcut::kNone;
  std::string exact_;  // the text for kExact
  bool ignore_case_ = false;
};

}  // namespace velkaris::urlpattern::detail
