#include "urlpattern/component.h"

#include "base/utf8.h"
#include "urlpattern/pattern_limits.h"
#include "urlpattern/pattern_parser.h"
#include "urlpattern/regexp_source.h"

namespace velkaris::urlpattern::detail {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// True when "." matches every character: ASCII without CR or LF, as canonical components are.
bool dot_matches_all(std::string_view input) {
  for (char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\n' || c == '\r') return false;
  }
  return true;
}

}  // namespace

base::Result<CompiledComponent> CompiledComponent::compile(std::string_view input,
                                                           EncodingCallback encode,
                                                           const PatternOptions& options) {
  VELKARIS_TRY(check_pattern_text(input));
  const PartList parts = VELKARIS_TRY(parse_pattern_string(input, options, encode));
  CompiledComponent component;
  component.ignore_case_ = options.ignore_case;
  bool all_fixed = true;
  for (const Part& part : parts) {
    if (part.type == PartType::kRegexp) component.has_regexp_groups_ = true;
    if (part.type != PartType::kFixedText || part.modifier != Modifier::kNone) all_fixed = false;
  }
  const PartList& list = parts;
  const Part* last = list.empty() ? nullptr : &list.back();
  const bool ends_in_wildcard = last != nullptr && last->type == PartType::kFullWildcard &&
                                last->modifier == Modifier::kNone && last->suffix.empty();
  if (ends_in_wildcard &&
      (list.size() == 1 || (list.size() == 2 && list[0].type == PartType::kFixedText &&
                            list[0].modifier == Modifier::kNone))) {
    // "*", "/*", "/vlks/*": a fixed start, then anything.
    component.shortcut_ = Shortcut::kPrefixThenAnything;
    if (list.size() == 2) component.exact_ = list[0].value;
    component.exact_ += last->prefix;
  } else if (all_fixed) {
    component.shortcut_ = Shortcut::kExact;
    for (const Part& part : list) component.exact_ += part.value;
  }
  // Caseless comparison of non-ASCII text needs Unicode case folding: leave it to PCRE2.
  if (options.ignore_case && !base::utf8::is_ascii(component.exact_))
    component.shortcut_ = Shortcut::kNone;

  // The engine still backs the shortcuts for unusual input, but rarely enough that JIT
  // compiling for it would not pay.
  const RegexpSource source = generate_regexp(parts, options);
  component.regex_ = VELKARIS_TRY(
      Regex::compile(source.source, options.ignore_case, component.shortcut_ == Shortcut::kNone));
  component.names_ = source.names;
  component.pattern_string_ = generate_pattern_string(parts, options);
  return component;
}

bool CompiledComponent::exact_matches(std::string_view input) const {
  if (input.size() != exact_.size()) return false;
  if (!ignore_case_) return input == exact_;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (ascii_lower(input[i]) != ascii_lower(exact_[i])) return false;
  }
  return true;
}

std::optional<std::string_view> CompiledComponent::shortcut_match(std::string_view input) const {
  switch (shortcut_) {
    case Shortcut::kPrefixThenAnything: {
      // "." stops at line terminators; canonical components never hold them.
      if (input.size() < exact_.size() || !dot_matches_all(input)) return std::nullopt;
      if (!exact_matches(input.substr(0, exact_.size()))) return std::nullopt;
      return input.substr(exact_.size());
    }
    case Shortcut::kExact:
      if (ignore_case_ && !base::utf8::is_ascii(input)) return std::nullopt;
      if (exact_matches(input)) return input;
      return std::nullopt;
    case Shortcut::kNone:
      break;
  }
  return std::nullopt;
}

bool CompiledComponent::test(std::string_view input) const {
  if (shortcut_match(input)) return true;
  // A shortcut's "no" is final only when it saw input it fully understands.
  if (shortcut_ == Shortcut::kExact && (!ignore_case_ || base::utf8::is_ascii(input))) return false;
  if (shortcut_ == Shortcut::kPrefixThenAnything && dot_matches_all(input)) return false;
  return regex_.match(input);
}

bool CompiledComponent::exec(std::string_view input, ComponentMatch* out) const {
  std::vector<std::optional<std::string_view>> captures;
  if (const std::optional<std::string_view> rest = shortcut_match(input)) {
    if (shortcut_ == Shortcut::kPrefixThenAnything) captures.emplace_back(*rest);
  } else if (!regex_.match(input, &captures)) {
    return false;
  }
  out->input = std::string(input);
  out->groups.clear();
  for (std::size_t i = 0; i < names_.size() && i < captures.size(); ++i) {
    Group group;
    group.name = names_[i];
    if (captures[i]) group.value = std::string(*captures[i]);
    out->groups.push_back(std::move(group));
  }
  return true;
}

}  // namespace velkaris::urlpattern::detail
