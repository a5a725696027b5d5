// Script regular expressions (as written in patterns, "v" flag semantics) rewritten for PCRE2.
//
// The pattern syntax hands "(...)" group text to the regular expression engine as is, and the
// web platform's engine is the script one. PCRE2 differs in places that matter for patterns:
// "." and "\s" cover other characters, "{" and "]" are literals where script syntax rejects
// them, "\v" is a class, "[]" means something else, and the "v" flag's set operations ("--",
// "&&"), nested classes, string disjunctions ("\q{...}") and properties of strings
// ("\p{RGI_Emoji}") do not exist. The translator parses the script syntax strictly and writes
// an equivalent PCRE2 pattern, or reports what it cannot express.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaris::urlpattern::detail {

struct TranslateOptions {
  // The pattern runs caseless: classes are closed under case folding the way script engines
  // compare them, which PCRE2 does not do for properties and "\w".
  bool ignore_case = false;
  // Lookbehinds become callouts (see LookbehindCallout), for when PCRE2 refuses a lookbehind
  // whose length varies.
  bool lookbehind_callouts = false;
};

// A lookbehind that the translation checks through a callout: "(?C1)" stands for the first,
// "(?C2)" for the second, ... The callout holds when `source` (script syntax) matches some
// text that ends where the callout runs, or when none does for a negative lookbehind.
// Lookbehinds that capture or refer back to groups stay PCRE2 lookbehinds.
struct LookbehindCallout {
  std::string source;
  bool negative = false;
};
inline constexpr int kMaxLookbehindCallouts = 254;

struct Translation {
  std::string pattern;  // PCRE2 syntax, for UTF mode
  std::vector<LookbehindCallout> lookbehinds;
};

// `source` must be valid UTF-8. The translation names the source's capturing groups "c1",
// "c2", ... in order, named or not, because it may add groups of its own; look groups up by
// those names.
base::Result<Translation> translate_regexp(std::string_view source,
                                           const TranslateOptions& options = {});

}  // namespace velkaris::urlpattern::detail
