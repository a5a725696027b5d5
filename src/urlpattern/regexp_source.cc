#include "urlpattern/regexp_source.h"

#include "base/utf8.h"
#include "urlpattern/name_code_point.h"

namespace velkaris::urlpattern::detail {
namespace {

bool starts_with_digit(std::string_view name) {
  return !name.empty() && name[0] >= '0' && name[0] <= '9';
}

}  // namespace

std::string segment_wildcard_regexp(const PatternOptions& options) {
  std::string result = "[^";
  result += escape_regexp_string(options.delimiter);
  result += "]+?";
  return result;
}

std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '.':
      case '+':
      case '*':
      case '?':
      case '^':
      case '$':
      case '{':
      case '}':
      case '(':
      case ')':
      case '[':
      case ']':
      case '|':
      case '/':
      case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

std::string escape_pattern_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '+':
      case '*':
      case '?':
      case ':':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

RegexpSource generate_regexp(const PartList& parts, const PatternOptions& options) {
  RegexpSource out;
  std::string& r = out.source;
  r = "^";
  const std::string segment = segment_wildcard_regexp(options);
  for (const Part& part : parts) {
    const char* modifier = modifier_string(part.modifier);
    if (part.type == PartType::kFixedText) {
      if (part.modifier == Modifier::kNone) {
        r += escape_regexp_string(part.value);
      } else {
        r += "(?:" + escape_regexp_string(part.value) + ")" + modifier;
      }
      continue;
    }
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::kSegmentWildcard) {
      value = segment;
    } else if (part.type == PartType::kFullWildcard) {
      value = kFullWildcardRegexp;
    }
    const bool single = part.modifier == Modifier::kNone || part.modifier == Modifier::kOptional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        r += "(" + value + ")" + modifier;
      } else {
        r += "((?:" + value + ")" + modifier + ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      r += "(?:" + prefix + "(" + value + ")" + suffix + ")" + modifier;
      continue;
    }
    r += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
         suffix + ")";
    if (part.modifier == Modifier::kZeroOrMore) r += "?";
  }
  r += "$";
  return out;
}

std::string generate_pattern_string(const PartList& parts, const PatternOptions& options) {
  std::string r;
  const std::string segment = segment_wildcard_regexp(options);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const char* modifier = modifier_string(part.modifier);
    if (part.type == PartType::kFixedText) {
      if (part.modifier == Modifier::kNone) {
        r += escape_pattern_string(part.value);
      } else {
        r += '{';
        r += escape_pattern_string(part.value);
        r += '}';
        r += modifier;
      }
      continue;
    }
    const bool custom_name = !starts_with_digit(part.name);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // Without braces, a following name character or group would read as part of this name.
    if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
        part.modifier == Modifier::kNone && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::kFixedText) {
        needs_grouping = !next->value.empty() &&
                         is_name_code_point(base::utf8::decode(next->value, 0).value, false);
      } else {
        needs_grouping = starts_with_digit(next->name);
      }
    }
    // Without braces, a preceding prefix character would be taken as this part's prefix.
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::kFixedText && !previous->value.empty() &&
        !options.prefix.empty() &&
        base::utf8::last_code_point(previous->value) ==
            base::utf8::decode(options.prefix, 0).value) {
      needs_grouping = true;
    }
    if (needs_grouping) r += "{";
    r += escape_pattern_string(part.prefix);
    if (custom_name) r += ":" + part.name;
    if (part.type == PartType::kRegexp) {
      r += "(" + part.value + ")";
    } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
      r += "(" + segment + ")";
    } else if (part.type == PartType::kFullWildcard) {
      if (!custom_name &&
          (previous == nullptr || previous->type == PartType::kFixedText ||
           previous->modifier != Modifier::kNone || needs_grouping || !part.prefix.empty())) {
        r += "*";
      } else {
        r += "(";
        r += kFullWildcardRegexp;
        r += ")";
      }
    }
    if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty() &&
        is_name_code_point(base::utf8::decode(part.suffix, 0).value, false)) {
      r += "\\";
    }
    r += escape_pattern_string(part.suffix);
    if (needs_grouping) r += "}";
    r += modifier;
  }
  return r;
}

}  // namespace velkaris::urlpattern::detail
