// Script regular expressions (as written in patterns, "v" flag semantics) rewritten for PCRE2.
//
// The pattern syntax hands "(...)" group text to the regular expression engine as is, and the
// web platform's engine is the script one. PCRE2 differs in places that matter for patterns:
// "." and "\s" cover other characters, "{" and "]" are literals where script syntax rejects
// them, "\v" is a class, "[]" means something else, and the "v" flag's set operations ("--",
// "&&") and nested classes do not exist. The translator parses the script syntax strictly and
// writes an equivalent PCRE2 pattern, or reports what it cannot express.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace velkaris::urlpattern::detail {

// `source` must be valid UTF-8. The translation names the source's capturing groups "c1",
// "c2", ... in order, because it may add groups of its own; look groups up by those names.
base::Result<std::string> translate_regexp(std::string_view source);

}  // namespace velkaris::urlpattern::detail
