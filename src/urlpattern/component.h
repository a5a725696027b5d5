// One compiled component pattern: its pattern text, its regular expression and group names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "urlpattern/part.h"
#include "urlpattern/regex.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern::detail {

class CompiledComponent {
 public:
  static base::Result<CompiledComponent> compile(std::string_view input, EncodingCallback encode,
                                                 const PatternOptions& options);

  const std::string& pattern_string() const { return pattern_string_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }

  bool test(std::string_view input) const;
  // Fills `out` on a match.
  bool exec(std::string_view input, ComponentMatch* out) const;

 private:
  // Most components are plain text, "*", or text then "*" ("/vlks/*"); those skip the
  // regular expression engine when the input is plain ASCII.
  enum class Shortcut { kNone, kPrefixThenAnything, kExact };

  bool exact_matches(std::string_view input) const;
  // The wildcard's value (or the input, for kExact) when the shortcut decides a match.
  std::optional<std::string_view> shortcut_match(std::string_view input) const;

  std::string pattern_string_;
  bool has_regexp_groups_ = false;
  Regex regex_;
  std::vector<std::string> names_;
  Shortcut shortcut_ = Shortcut::kNone;
  std::string exact_;  // the whole text for kExact; the text before "*" otherwise
  bool ignore_case_ = false;
};

}  // namespace velkaris::urlpattern::detail
