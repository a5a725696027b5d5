#include "urlpattern/component.h"

#include "urlpattern/pattern_limits.h"
#include "urlpattern/pattern_parser.h"
#include "urlpattern/regexp_source.h"
#include "urlpattern/utf8.h"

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

Result<CompiledComponent> CompiledComponent::compile(std::string_view input,
                                                     EncodingCallback encode,
                                                     const PatternOptions& options) {
  if (Result<bool> checked = check_pattern_text(input); !checked) {
    return std::move(checked).take_error();
  }
  Result<PartList> parts = parse_pattern_string(input, options, encode);
  if (!parts) return std::move(parts).take_error();
  const RegexpSource source = generate_regexp(parts.value(), options);
  Result<Regex> regex = Regex::compile(source.source, options.ignore_case);
  if (!regex) return std::move(regex).take_error();

  CompiledComponent component;
  component.pattern_string_ = generate_pattern_string(parts.value(), options);
  component.regex_ = std::move(regex.value());
  component.names_ = source.names;
  component.ignore_case_ = options.ignore_case;
  bool all_fixed = true;
  for (const Part& part : parts.value()) {
    if (part.type == PartType::kRegexp) component.has_regexp_groups_ = true;
    if (part.type != PartType::kFixedText || part.modifier != Modifier::kNone) all_fixed = false;
  }
  const PartList& list = parts.value();
  if (list.size() == 1 && list[0].type == PartType::kFullWildcard &&
      list[0].modifier == Modifier::kNone && list[0].prefix.empty() && list[0].suffix.empty()) {
    component.shortcut_ = Shortcut::kAnything;
  } else if (all_fixed) {
    component.shortcut_ = Shortcut::kExact;
    for (const Part& part : list) component.exact_ += part.value;
    // Caseless comparison of non-ASCII text needs Unicode case folding: leave it to PCRE2.
    if (options.ignore_case && !is_ascii(component.exact_)) component.shortcut_ = Shortcut::kNone;
  }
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

bool CompiledComponent::test(std::string_view input) const {
  switch (shortcut_) {
    case Shortcut::kAnything:
      // "." stops at line terminators; canonical components never hold them.
      if (dot_matches_all(input)) return true;
      break;
    case Shortcut::kExact:
      if (!ignore_case_ || is_ascii(input)) return exact_matches(input);
      break;
    case Shortcut::kNone:
      break;
  }
  return regex_.match(input);
}

bool CompiledComponent::exec(std::string_view input, ComponentMatch* out) const {
  std::vector<std::optional<std::string_view>> captures;
  if (shortcut_ == Shortcut::kAnything && test(input)) {
    captures.emplace_back(input);
  } else if (shortcut_ == Shortcut::kExact && test(input)) {
    // No groups.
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
