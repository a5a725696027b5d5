// The parsed form of one component pattern: a list of parts, plus the options that shaped it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaris::urlpattern::detail {

enum class PartType { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };
enum class Modifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

struct Part {
  PartType type = PartType::kFixedText;
  std::string value;  // fixed text, or the regexp source for kRegexp
  Modifier modifier = Modifier::kNone;
  std::string name;  // empty for fixed text; digits for unnamed groups
  std::string prefix;
  std::string suffix;
};

using PartList = std::vector<Part>;

// Per-component options: pathname segments end at "/", hostname labels at ".".
struct PatternOptions {
  std::string delimiter;  // one code point or empty
  std::string prefix;     // one code point or empty
  bool ignore_case = false;

  static PatternOptions defaults() { return {}; }
  static PatternOptions hostname() { return {".", "", false}; }
  static PatternOptions pathname() { return {"/", "/", false}; }
};

// Canonicalises fixed text of a component (percent-encoding, IDNA, ...); fails on text that
// can never appear in that component.
using EncodingCallback = base::Result<std::string> (*)(std::string_view);

inline const char* modifier_string(Modifier m) {
  switch (m) {
    case Modifier::kOptional:
      return "?";
    case Modifier::kZeroOrMore:
      return "*";
    case Modifier::kOneOrMore:
      return "+";
    case Modifier::kNone:
      break;
  }
  return "";
}

}  // namespace velkaris::urlpattern::detail
