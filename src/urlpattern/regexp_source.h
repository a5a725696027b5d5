// Writes a part list back out: as a regular expression (script syntax) and as pattern text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/part.h"

namespace velkaris::urlpattern::detail {

inline constexpr std::string_view kFullWildcardRegexp = ".*";

// "[^<delimiter>]+?": what an unadorned ":name" matches.
std::string segment_wildcard_regexp(const PatternOptions& options);

// Backslash-escapes the characters that are special in a regular expression.
std::string escape_regexp_string(std::string_view input);
// Backslash-escapes the characters that are special in pattern text.
std::string escape_pattern_string(std::string_view input);

struct RegexpSource {
  std::string source;              // "^...$" in script regular expression syntax ("v" flag)
  std::vector<std::string> names;  // group name of each capture, in order
};
RegexpSource generate_regexp(const PartList& parts, const PatternOptions& options);

// The normalised pattern text of a part list, which compiles back to the same parts.
std::string generate_pattern_string(const PartList& parts, const PatternOptions& options);

}  // namespace velkaris::urlpattern::detail
