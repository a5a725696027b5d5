#include "urlpattern/regexp_translate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/utf8.h"
#include "urlpattern/case_closure.h"
#include "urlpattern/group_name.h"
#include "urlpattern/unicode_data.h"

namespace velkaris::urlpattern::detail {
namespace {

// Nesting deeper than this is refused rather than recursed into.
constexpr int kMaxDepth = 100;
// Longest translation; emoji properties of strings expand to over 100 KiB each.
constexpr std::size_t kMaxTranslationBytes = 4 * 1024 * 1024;
// PCRE2's largest repeat count.
constexpr std::uint32_t kMaxRepeat = 65535;

// What script syntax calls white space and line terminators (for "\s").
constexpr const char* kWhiteSpaceItems =
    "\\x{9}\\x{a}\\x{b}\\x{c}\\x{d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
    "\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
// "." without the dotAll flag: anything but a line terminator.
constexpr const char* kDot = "[^\\x{a}\\x{d}\\x{2028}\\x{2029}]";
constexpr const char* kAnyCodePoint = "[\\s\\S]";

constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kGeneralCategoryNames{{
    {"Cased_Letter", "L&"},
    {"LC", "L&"},
    {"Letter", "L"},
    {"Uppercase_Letter", "Lu"},
    {"Lowercase_Letter", "Ll"},
    {"Titlecase_Letter", "Lt"},
    {"Modifier_Letter", "Lm"},
    {"Other_Letter", "Lo"},
    {"Mark", "M"},
    {"Combining_Mark", "M"},
    {"Nonspacing_Mark", "Mn"},
    {"Spacing_Mark", "Mc"},
    {"Enclosing_Mark", "Me"},
    {"Number", "N"},
    {"Decimal_Number", "Nd"},
    {"digit", "Nd"},
    {"Letter_Number", "Nl"},
    {"Other_Number", "No"},
    {"Punctuation", "P"},
    {"punct", "P"},
    {"Connector_Punctuation", "Pc"},
    {"Dash_Punctuation", "Pd"},
    {"Open_Punctuation", "Ps"},
    {"Close_Punctuation", "Pe"},
    {"Initial_Punctuation", "Pi"},
    {"Final_Punctuation", "Pf"},
    {"Other_Punctuation", "Po"},
    {"Symbol", "S"},
    {"Math_Symbol", "Sm"},
    {"Currency_Symbol", "Sc"},
    {"Modifier_Symbol", "Sk"},
    {"Other_Symbol", "So"},
    {"Separator", "Z"},
    {"Space_Separator", "Zs"},
    {"Line_Separator", "Zl"},
    {"Paragraph_Separator", "Zp"},
    {"Other", "C"},
    {"Control", "Cc"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kMoreCategoryNames{{
    {"cntrl", "Cc"},
    {"Format", "Cf"},
    {"Surrogate", "Cs"},
    {"Private_Use", "Co"},
    {"Unassigned", "Cn"},
}};
constexpr std::array<std::string_view, 38> kCategoryValues{
    "L",  "Lu", "Ll", "Lt", "Lm", "Lo", "M",  "Mn", "Mc", "Me", "N",  "Nd", "Nl",
    "No", "P",  "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "S",  "Sm", "Sc", "Sk",
    "So", "Z",  "Zs", "Zl", "Zp", "C",  "Cc", "Cf", "Cs", "Co", "Cn", "L&"};
// Binary properties that script syntax accepts and PCRE2 knows by the same name.
constexpr std::array<std::string_view, 53> kBinaryProperties{"ASCII",
                                                             "ASCII_Hex_Digit",
                                                             "AHex",
                                                             "Alphabetic",
                                                             "Alpha",
                                                             "Any",
                                                             "Bidi_Control",
                                                             "Bidi_C",
                                                             "Bidi_Mirrored",
                                                             "Bidi_M",
                                                             "Case_Ignorable",
                                                             "CI",
                                                             "Cased",
                                                             "Dash",
                                                             "Deprecated",
                                                             "Dep",
                                                             "Diacritic",
                                                             "Dia",
                                                             "Emoji",
                                                             "Emoji_Component",
                                                             "Emoji_Modifier",
                                                             "Emoji_Modifier_Base",
                                                             "Emoji_Presentation",
                                                             "Extended_Pictographic",
                                                             "Extender",
                                                             "Ext",
                                                             "Grapheme_Base",
                                                             "Grapheme_Extend",
                                                             "Hex_Digit",
                                                             "Hex",
                                                             "ID_Continue",
                                                             "IDC",
                                                             "ID_Start",
                                                             "IDS",
                                                             "Ideographic",
                                                             "Ideo",
                                                             "Join_Control",
                                                             "Lowercase",
                                                             "Lower",
                                                             "Math",
                                                             "Pattern_Syntax",
                                                             "Pattern_White_Space",
                                                             "Quotation_Mark",
                                                             "Radical",
                                                             "Regional_Indicator",
                                                             "Sentence_Terminal",
                                                             "Soft_Dotted",
                                                             "Terminal_Punctuation",
                                                             "Unified_Ideograph",
                                                             "Uppercase",
                                                             "Upper",
                                                             "White_Space",
                                                             "XID_Start"};

bool is_syntax_character(char32_t c) {
  switch (c) {
    case '^':
    case '$':
    case '\\':
    case '.':
    case '*':
    case '+':
    case '?':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '|':
      return true;
    default:
      return false;
  }
}

// Characters that must be escaped inside a "v" class.
bool is_class_set_syntax_character(char32_t c) {
  switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '-':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

// Characters that may not appear doubled inside a "v" class, and may be escaped there.
bool is_class_set_punctuator(char32_t c, bool reserved_double) {
  static constexpr std::string_view kDouble = "&!#$%*+,.:;<=>?@^`~";
  static constexpr std::string_view kEscapable = "&-!#%,:;<=>@`~";
  const std::string_view set = reserved_double ? kDouble : kEscapable;
  return c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_hex(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
std::uint32_t hex_value(char32_t c) {
  if (c <= '9') return c - '0';
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string hex_escape(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(c));
  return buffer;
}

// A literal outside a class: plain when alphanumeric, otherwise escaped.
std::string literal(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return std::string(1, static_cast<char>(c));
  }
  if (c > 0x20 && c < 0x7F) return std::string{'\\', static_cast<char>(c)};
  return hex_escape(c);
}

// A class: single code points, and with the "v" flag also strings of other lengths.
struct ClassSet {
  bool simple = false;  // `items` is valid: the code points as the body of a PCRE2 class
  std::string items;
  std::string expr;  // a PCRE2 atom matching one code point of the set
  // Members that are not one code point long, with no duplicates.
  std::set<std::u32string> strings;
  // What script syntax decides from the text alone: a class that may hold strings cannot be
  // negated, whatever it ends up holding.
  bool may_contain_strings = false;
  // The class as an atom, written once for a whole property of strings.
  std::shared_ptr<const std::string> atom;
};

ClassSet simple_set(std::string items) {
  ClassSet set;
  set.simple = true;
  set.expr = "[" + items + "]";
  set.items = std::move(items);
  return set;
}
ClassSet complex_set(std::string expr) {
  ClassSet set;
  set.expr = std::move(expr);
  return set;
}
ClassSet no_code_points() { return complex_set("(?!)"); }
std::string negate(const std::string& expr) { return "(?:(?!" + expr + ")" + kAnyCodePoint + ")"; }

// The whole class as an atom. Script engines try the longest strings first, then single code
// points, then the empty string.
std::string class_atom(const ClassSet& set) {
  if (set.atom) return *set.atom;
  if (set.strings.empty()) return set.expr;
  std::vector<const std::u32string*> by_length;
  for (const std::u32string& s : set.strings) by_length.push_back(&s);
  std::stable_sort(by_length.begin(), by_length.end(),
                   [](const auto* a, const auto* b) { return a->size() > b->size(); });
  std::string atom = "(?:";
  bool empty_string = false;
  for (const std::u32string* s : by_length) {
    if (s->empty()) {
      empty_string = true;
      continue;
    }
    for (char32_t c : *s) atom += literal(c);
    atom += '|';
  }
  atom += set.expr;
  if (empty_string) atom += '|';
  return atom + ")";
}

ClassSet build_string_property(std::string_view name) {
  std::string items;
  std::set<std::u32string> strings;
  bool found = false;
  for (const StringProperty& property : string_properties()) {
    if (name != "RGI_Emoji" && name != property.name) continue;
    found = true;
    for (const CodePointRange& r : property.singles) {
      items += hex_escape(r.first);
      if (r.last != r.first) {
        items += '-';
        items += hex_escape(r.last);
      }
    }
    std::string_view rest = property.sequences;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\0');
      strings.insert(base::utf8::decode_all(rest.substr(0, end)));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
  }
  ClassSet set = items.empty() ? no_code_points() : simple_set(std::move(items));
  set.strings = std::move(strings);
  set.may_contain_strings = found;
  set.atom = std::make_shared<const std::string>(class_atom(set));
  return set;
}

// The members of \p{name} for the emoji properties of strings; nothing for other names.
std::optional<ClassSet> string_property(std::string_view name) {
  // Decoded once: RGI_Emoji alone has thousands of sequences.
  static const std::map<std::string, ClassSet, std::less<>> kProperties = [] {
    std::map<std::string, ClassSet, std::less<>> properties;
    properties.emplace("RGI_Emoji", build_string_property("RGI_Emoji"));
    for (const StringProperty& property : string_properties()) {
      properties.emplace(std::string(property.name), build_string_property(property.name));
    }
    return properties;
  }();
  const auto it = kProperties.find(name);
  if (it == kProperties.end()) return std::nullopt;
  return it->second;
}

class Translator {
 public:
  Translator(std::string_view source, const TranslateOptions& options)
      : src_(source), options_(options) {}

  base::Result<Translation> run() {
    count_captures();
    disjunction();
    if (ok() && pos_ < src_.size()) {
      fail(peek() == ')' ? "Unmatched \")\"" : "Unexpected character");
    }
    if (!ok()) return base::Error{"Invalid regular expression: " + error_};
    return Translation{std::move(out_), std::move(lookbehinds_)};
  }

 private:
  bool ok() const { return error_.empty(); }
  void fail(const std::string& message) {
    if (error_.empty()) error_ = message + " at offset " + std::to_string(pos_);
  }
  bool at_end() const { return pos_ >= src_.size(); }
  char32_t peek(std::size_t ahead = 0) const {
    std::size_t p = pos_;
    for (std::size_t i = 0; i < ahead && p < src_.size(); ++i)
      p += base::utf8::decode(src_, p).length;
    return p < src_.size() ? base::utf8::decode(src_, p).value : 0xFFFFFFFF;
  }
  char32_t next() {
    const base::utf8::Decoded cp = base::utf8::decode(src_, pos_);
    pos_ += cp.length;
    return cp.value;
  }
  bool lookahead(std::string_view text) const { return src_.substr(pos_, text.size()) == text; }

  // Backreferences may name groups that come later, so groups are counted and named first.
  void count_captures() {
    int class_depth = 0;
    for (std::size_t i = 0; i < src_.size(); ++i) {
      const char c = src_[i];
      if (c == '\\') {
        ++i;
      } else if (c == '[') {
        ++class_depth;
      } else if (c == ']' && class_depth > 0) {
        --class_depth;
      } else if (c == '(' && class_depth == 0) {
        const std::string_view rest = src_.substr(i + 1);
        if (rest.empty() || rest[0] != '?') {
          ++captures_;
        } else if (rest.size() > 2 && rest[1] == '<' && rest[2] != '=' && rest[2] != '!') {
          ++captures_;
          const std::size_t end = rest.find('>');
          const std::string_view raw = rest.substr(2, end == std::string_view::npos ? 0 : end - 2);
          // An invalid name is reported where the group is parsed.
          group_numbers_[decode_group_name(raw).value_or(std::string(raw))].push_back(captures_);
        }
      }
    }
  }

  bool enter() {
    if (++depth_ > kMaxDepth) {
      fail("Nested too deeply");
      return false;
    }
    return true;
  }
  void leave() { --depth_; }

  void disjunction() {
    branch_path_.push_back({++disjunctions_, 0});
    alternative();
    while (ok() && !at_end() && peek() == '|') {
      next();
      out_ += '|';
      ++branch_path_.back().alternative;
      alternative();
    }
    branch_path_.pop_back();
  }

  void alternative() {
    while (ok() && !at_end() && peek() != '|' && peek() != ')') {
      term();
      if (out_.size() > kMaxTranslationBytes) fail("Regular expression is too large");
    }
  }

  void term() {
    const char32_t c = peek();
    const std::size_t atom_start = out_.size();
    const std::uint64_t captures_before = emitted_captures_;
    if (c == '^' || c == '$') {
      next();
      out_ += static_cast<char>(c);
      return reject_quantifier();
    }
    if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
      next();
      out_ += '\\';
      out_ += static_cast<char>(next());
      return reject_quantifier();
    }
    if (c == '(') {
      if (lookahead("(?=") || lookahead("(?!") || lookahead("(?<=") || lookahead("(?<!")) {
        const bool behind = src_[pos_ + 2] == '<';
        const std::size_t head = behind ? 4 : 3;
        out_ += src_.substr(pos_, head);
        pos_ += head;
        const std::size_t body_start = pos_;
        const std::uint64_t backreferences_before = backreferences_;
        const std::size_t lookbehinds_before = lookbehinds_.size();
        group_body();
        if (behind && options_.lookbehind_callouts && ok() &&
            emitted_captures_ == captures_before && backreferences_ == backreferences_before) {
          // Lookbehinds nested in this one are the search's business now.
          lookbehinds_.resize(lookbehinds_before);
          lookbehind_callout(atom_start, src_.substr(body_start, pos_ - 1 - body_start),
                             src_[body_start - 1] == '!');
        }
        return reject_quantifier();
      }
      atom_group();
    } else {
      atom();
    }
    if (!ok()) return;
    std::uint64_t min = 1;
    const std::string repeat = quantifier(&min);
    if (!repeat.empty() && min == 0 && emitted_captures_ > captures_before) {
      // Script engines reject an optional iteration that matched nothing, leaving the
      // captures inside it undefined; PCRE2 keeps such an iteration. The lookahead records
      // the rest of the subject, and the iteration fails when that rest is unchanged.
      const std::string id = std::to_string(++helper_groups_);
      const std::string body = out_.substr(atom_start);
      out_.resize(atom_start);
      out_ += "(?:(?=(?<h" + id + ">[\\s\\S]*+))" + body + "(?!\\k<h" + id + ">$))";
    }
    out_ += repeat;
  }

  // Replaces the lookbehind just written at `start` with a callout that checks `body`.
  void lookbehind_callout(std::size_t start, std::string_view body, bool negative) {
    if (lookbehinds_.size() >= static_cast<std::size_t>(kMaxLookbehindCallouts)) {
      return fail("Too many lookbehinds of varying length");
    }
    lookbehinds_.push_back(LookbehindCallout{std::string(body), negative});
    out_.resize(start);
    out_ += "(?C" + std::to_string(lookbehinds_.size()) + ")";
  }

  void group_body() {
    if (!enter()) return;
    disjunction();
    leave();
    if (!ok()) return;
    if (at_end()) return fail("Unterminated group");
    next();
    out_ += ')';
  }

  void atom_group() {
    if (lookahead("(?:")) {
      pos_ += 3;
      out_ += "(?:";
    } else if (lookahead("(?<")) {
      pos_ += 3;
      const std::string name = group_name();
      if (name.empty()) return;
      // A name may repeat only in alternatives that exclude each other.
      std::vector<std::vector<Branch>>& paths = named_group_paths_[name];
      for (const std::vector<Branch>& other : paths) {
        if (!in_other_alternative(other, branch_path_)) {
          return fail("Duplicate capture group name");
        }
      }
      paths.push_back(branch_path_);
      out_ += "(?<c" + std::to_string(++emitted_captures_) + ">";
    } else if (lookahead("(?")) {
      return fail("Invalid group");
    } else {
      next();
      out_ += "(?<c" + std::to_string(++emitted_captures_) + ">";
    }
    group_body();
  }

  // A group name up to and including its ">"; empty after a failure.
  std::string group_name() {
    const std::size_t start = pos_;
    while (!at_end() && peek() != '>') next();
    std::optional<std::string> name =
        at_end() ? std::nullopt : decode_group_name(src_.substr(start, pos_ - start));
    if (!name) {
      fail("Invalid capture group name");
      return "";
    }
    next();  // ">"
    return std::move(*name);
  }

  void atom() {
    const char32_t c = next();
    switch (c) {
      case '.':
        out_ += kDot;
        return;
      case '[': {
        const ClassSet set = character_class();
        out_ += class_atom(set);
        return;
      }
      case '\\':
        return atom_escape();
      case '*':
      case '+':
      case '?':
      case '{':
        return fail("Nothing to repeat");
      case ']':
      case '}':
        return fail("Lone quantifier or class bracket");
      default:
        out_ += literal(c);
    }
  }

  void reject_quantifier() {
    if (!ok() || at_end()) return;
    const char32_t c = peek();
    if (c == '*' || c == '+' || c == '?' || c == '{') fail("Nothing to repeat");
  }

  bool read_decimal(std::uint64_t* value) {
    if (at_end() || peek() < '0' || peek() > '9') return false;
    std::uint64_t v = 0;
    while (!at_end() && peek() >= '0' && peek() <= '9') {
      v = std::min<std::uint64_t>(v * 10 + (next() - '0'), UINT32_MAX + std::uint64_t{1});
    }
    *value = v;
    return true;
  }

  // Reads an optional quantifier; returns its PCRE2 text ("" when there is none).
  std::string quantifier(std::uint64_t* min) {
    if (at_end()) return "";
    std::string text;
    const char32_t c = peek();
    if (c == '*' || c == '+' || c == '?') {
      next();
      text += static_cast<char>(c);
      *min = c == '+' ? 1 : 0;
    } else if (c == '{') {
      next();
      std::uint64_t low = 0;
      std::uint64_t high = 0;
      bool bounded = true;
      if (!read_decimal(&low)) {
        fail("Incomplete quantifier");
        return "";
      }
      high = low;
      if (!at_end() && peek() == ',') {
        next();
        bounded = read_decimal(&high);
      }
      if (at_end() || next() != '}') {
        fail("Incomplete quantifier");
        return "";
      }
      if (bounded && high < low) {
        fail("Numbers out of order in quantifier");
        return "";
      }
      if (low > kMaxRepeat || (bounded && high > kMaxRepeat)) {
        fail("Quantifier too large");
        return "";
      }
      text += "{" + std::to_string(low);
      if (!bounded) {
        text += ",";
      } else if (high != low) {
        text += "," + std::to_string(high);
      }
      text += "}";
      *min = low;
    } else {
      return "";
    }
    if (!at_end() && peek() == '?') {
      next();
      text += '?';
    }
    if (!at_end()) {
      const char32_t after = peek();
      if (after == '*' || after == '+' || after == '?' || after == '{') fail("Nothing to repeat");
    }
    return text;
  }

  // After a "\" outside a class.
  void atom_escape() {
    if (at_end()) return fail("Trailing \"\\\"");
    const char32_t c = peek();
    if (c >= '1' && c <= '9') {
      std::uint64_t n = 0;
      read_decimal(&n);
      if (n > captures_) return fail("Invalid backreference");
      out_ += "\\k<c" + std::to_string(n) + ">";
      ++backreferences_;
      return;
    }
    if (c == 'k') {
      next();
      if (at_end() || next() != '<') return fail("Invalid named reference");
      const std::string name = group_name();
      if (!ok()) return;
      const auto group = group_numbers_.find(name);
      if (group == group_numbers_.end()) return fail("Invalid named capture referenced");
      // With a repeated name, the reference is to whichever group took part; PCRE2 matches a
      // reference to a group that did not as the empty string, as script engines do.
      const std::vector<std::uint64_t>& numbers = group->second;
      for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        const std::string group_name = "c" + std::to_string(numbers[i]);
        out_ += "(?(<" + group_name + ">)\\k<" + group_name + ">|";
      }
      out_ += "\\k<c" + std::to_string(numbers.back()) + ">";
      out_ += std::string(numbers.size() - 1, ')');
      ++backreferences_;
      return;
    }
    ClassSet set;
    if (class_escape(&set)) {
      out_ += class_atom(set);
      return;
    }
    if (!ok()) return;
    char32_t value = 0;
    if (character_escape(&value)) out_ += literal(value);
  }

  // \d \D \w \W \s \S \p{..} \P{..}; returns false without consuming anything otherwise.
  bool class_escape(ClassSet* set) {
    const char32_t c = peek();
    switch (c) {
      case 'd':
      case 'D':
        next();
        *set = simple_set(std::string{'\\', static_cast<char>(c)});
        return true;
      case 'w':
      case 'W':
        next();
        *set = caseless_property("\\w", "\\W", c == 'W');
        return true;
      case 's':
        next();
        *set = simple_set(kWhiteSpaceItems);
        return true;
      case 'S':
        next();
        *set = complex_set(std::string("[^") + kWhiteSpaceItems + "]");
        return true;
      case 'p':
      case 'P':
        next();
        return property(c == 'P', set);
      default:
        return false;
    }
  }

  // A class written with PCRE2 items, `items` for its members and `complement` for the rest.
  // Caseless, script engines compare case foldings, so the members' other cases join them.
  ClassSet caseless_property(const std::string& items, const std::string& complement,
                             bool negated) {
    const std::string extras = options_.ignore_case ? case_closure_extras(items) : "";
    if (extras.empty()) return simple_set(negated ? complement : items);
    if (negated) return complex_set("[^" + items + extras + "]");
    return simple_set(items + extras);
  }

  bool property(bool negated, ClassSet* set) {
    if (at_end() || next() != '{') {
      fail("Invalid property name");
      return false;
    }
    const std::size_t start = pos_;
    while (!at_end() && peek() != '}') next();
    if (at_end()) {
      fail("Invalid property name");
      return false;
    }
    const std::string_view body = src_.substr(start, pos_ - start);
    next();
    for (char ch : body) {
      const bool word = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                        (ch >= '0' && ch <= '9') || ch == '_' || ch == '=';
      if (!word) {
        fail("Invalid property name");
        return false;
      }
    }
    if (std::optional<ClassSet> strings = string_property(body)) {
      if (negated) {
        fail("Negated property of strings \"" + std::string(body) + "\"");
        return false;
      }
      if (options_.ignore_case) strings->strings = fold_strings(strings->strings);
      *set = std::move(*strings);
      return true;
    }
    std::string translated;
    const std::size_t eq = body.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view name = body.substr(0, eq);
      const std::string_view value = body.substr(eq + 1);
      if (name == "General_Category" || name == "gc") {
        translated = general_category(value);
      } else if (name == "Script" || name == "sc") {
        translated = "sc=" + std::string(value);
      } else if (name == "Script_Extensions" || name == "scx") {
        translated = "scx=" + std::string(value);
      }
    } else if (body == "Assigned") {
      negated = !negated;
      translated = "Cn";
    } else {
      translated = general_category(body);
      if (translated.empty() && std::find(kBinaryProperties.begin(), kBinaryProperties.end(),
                                          body) != kBinaryProperties.end()) {
        translated = std::string(body);
      }
    }
    if (translated.empty() || translated.find('=') == translated.size() - 1) {
      fail("Unsupported property \"" + std::string(body) + "\"");
      return false;
    }
    *set = caseless_property("\\p{" + translated + "}", "\\P{" + translated + "}", negated);
    return true;
  }

  // Caseless, strings compare by their case foldings.
  static std::set<std::u32string> fold_strings(const std::set<std::u32string>& strings) {
    std::set<std::u32string> folded;
    for (std::u32string s : strings) {
      for (char32_t& c : s) c = simple_case_fold(c);
      folded.insert(std::move(s));
    }
    return folded;
  }

  static std::string general_category(std::string_view name) {
    for (const auto& [from, to] : kGeneralCategoryNames) {
      if (from == name) return std::string(to);
    }
    for (const auto& [from, to] : kMoreCategoryNames) {
      if (from == name) return std::string(to);
    }
    if (std::find(kCategoryValues.begin(), kCategoryValues.end(), name) != kCategoryValues.end()) {
      return std::string(name);
    }
    return "";
  }

  // Escapes that stand for one character; the "\" is already consumed.
  bool character_escape(char32_t* value) {
    const char32_t c = next();
    switch (c) {
      case 'f':
        *value = 0x0C;
        return true;
      case 'n':
        *value = 0x0A;
        return true;
      case 'r':
        *value = 0x0D;
        return true;
      case 't':
        *value = 0x09;
        return true;
      case 'v':
        *value = 0x0B;
        return true;
      case 'c': {
        const char32_t letter = at_end() ? 0 : peek();
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) {
          fail("Invalid control escape");
          return false;
        }
        next();
        *value = letter % 32;
        return true;
      }
      case '0':
        if (!at_end() && peek() >= '0' && peek() <= '9') {
          fail("Invalid decimal escape");
          return false;
        }
        *value = 0;
        return true;
      case 'x':
        if (at_end() || !is_hex(peek()) || !is_hex(peek(1))) {
          fail("Invalid hexadecimal escape");
          return false;
        }
        *value = hex_value(next()) * 16;
        *value += hex_value(next());
        return true;
      case 'u':
        return unicode_escape(value);
      default:
        if (is_syntax_character(c) || c == '/') {
          *value = c;
          return true;
        }
        fail("Invalid escape");
        return false;
    }
  }

  bool read_hex4(char32_t* value) {
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end() || !is_hex(peek())) return false;
      v = v * 16 + hex_value(next());
    }
    *value = v;
    return true;
  }

  bool unicode_escape(char32_t* value) {
    if (!at_end() && peek() == '{') {
      next();
      std::uint32_t v = 0;
      int digits = 0;
      while (!at_end() && is_hex(peek())) {
        v = std::min<std::uint32_t>(v * 16 + hex_value(next()), 0x110000);
        ++digits;
      }
      if (digits == 0 || at_end() || next() != '}' || v > 0x10FFFF) {
        fail("Invalid Unicode escape");
        return false;
      }
      *value = v;
    } else if (!read_hex4(value)) {
      fail("Invalid Unicode escape");
      return false;
    }
    if (*value >= 0xD800 && *value <= 0xDBFF && lookahead("\\u")) {
      const std::size_t saved = pos_;
      pos_ += 2;
      char32_t trail = 0;
      if (read_hex4(&trail) && trail >= 0xDC00 && trail <= 0xDFFF) {
        *value = 0x10000 + ((*value - 0xD800) << 10) + (trail - 0xDC00);
        return true;
      }
      pos_ = saved;
    }
    if (*value >= 0xD800 && *value <= 0xDFFF) {
      // UTF-8 text cannot hold a lone surrogate, and PCRE2 refuses one in UTF mode.
      fail("Lone surrogate escapes are not supported");
      return false;
    }
    return true;
  }

  // After "[": the whole class up to and including "]".
  ClassSet character_class() {
    if (!enter()) return {};
    const bool negated = !at_end() && peek() == '^';
    if (negated) next();
    ClassSet result = class_contents(negated);
    leave();
    if (!ok()) return {};
    if (at_end()) {
      fail("Unterminated character class");
      return {};
    }
    next();  // "]"
    return result;
  }

  // One class operand; a lone character may still become the start of a range.
  struct Operand {
    ClassSet set;
    bool single = false;
    char32_t cp = 0;
  };

  ClassSet class_contents(bool negated) {
    ClassSet result = class_members();
    if (ok() && negated && result.may_contain_strings) {
      fail("Negated character class may contain strings");
    }
    if (!ok()) return {};
    if (!negated) return result;
    if (result.simple) return complex_set("[^" + result.items + "]");
    return complex_set(negate(result.expr));
  }

  // The class body, not yet negated.
  ClassSet class_members() {
    if (at_end()) return {};
    if (peek() == ']') return no_code_points();
    Operand first = class_operand();
    if (!ok()) return {};
    if (lookahead("&&") || lookahead("--")) return set_operation(std::move(first.set));
    std::vector<ClassSet> operands;
    Operand current = std::move(first);
    for (;;) {
      if (current.single && !at_end() && peek() == '-' && !lookahead("--")) {
        next();
        const Operand high = class_operand();
        if (!ok()) return {};
        if (!high.single) {
          fail("Invalid character class range");
          return {};
        }
        if (high.cp < current.cp) {
          fail("Range out of order in character class");
          return {};
        }
        operands.push_back(simple_set(hex_escape(current.cp) + "-" + hex_escape(high.cp)));
      } else {
        operands.push_back(std::move(current.set));
      }
      if (at_end() || peek() == ']') break;
      if (lookahead("&&") || lookahead("--")) {
        fail("Set operations cannot be mixed with a union");
        return {};
      }
      current = class_operand();
      if (!ok()) return {};
    }
    std::string items;
    std::vector<std::string> others;
    std::set<std::u32string> strings;
    bool may_contain_strings = false;
    for (ClassSet& operand : operands) {
      strings.merge(operand.strings);
      may_contain_strings = may_contain_strings || operand.may_contain_strings;
      if (operand.simple) {
        items += operand.items;
      } else if (operand.expr != "(?!)") {
        others.push_back(std::move(operand.expr));
      }
    }
    ClassSet result;
    if (others.empty()) {
      result = items.empty() ? no_code_points() : simple_set(std::move(items));
    } else {
      std::string expr = "(?:";
      if (!items.empty()) others.insert(others.begin(), "[" + items + "]");
      for (std::size_t i = 0; i < others.size(); ++i) {
        if (i > 0) expr += "|";
        expr += others[i];
      }
      result = complex_set(expr + ")");
    }
    result.strings = std::move(strings);
    result.may_contain_strings = may_contain_strings;
    return result;
  }

  // "A&&B&&C" or "A--B--C", with A already read.
  ClassSet set_operation(ClassSet first) {
    const bool intersection = lookahead("&&");
    const std::string_view op = intersection ? "&&" : "--";
    std::vector<ClassSet> operands;
    operands.push_back(std::move(first));
    while (ok() && lookahead(op)) {
      pos_ += 2;
      if (intersection && !at_end() && peek() == '&') {
        fail("Invalid set operation");
        return {};
      }
      operands.push_back(class_operand().set);
    }
    if (!ok()) return {};
    if (at_end() || peek() != ']') {
      fail("Invalid set operation in character class");
      return {};
    }
    std::string expr = "(?:";
    std::set<std::u32string> strings = operands.front().strings;
    bool may_contain_strings = operands.front().may_contain_strings;
    if (intersection) {
      for (std::size_t i = 0; i + 1 < operands.size(); ++i) expr += "(?=" + operands[i].expr + ")";
      expr += operands.back().expr + ")";
      for (std::size_t i = 1; i < operands.size(); ++i) {
        std::erase_if(strings,
                      [&](const std::u32string& s) { return operands[i].strings.count(s) == 0; });
        may_contain_strings = may_contain_strings && operands[i].may_contain_strings;
      }
    } else {
      for (std::size_t i = 1; i < operands.size(); ++i) {
        expr += "(?!" + operands[i].expr + ")";
        for (const std::u32string& s : operands[i].strings) strings.erase(s);
      }
      expr += operands.front().expr + ")";
    }
    ClassSet result = complex_set(expr);
    result.strings = std::move(strings);
    result.may_contain_strings = may_contain_strings;
    return result;
  }

  Operand class_operand() {
    Operand result;
    if (at_end()) {
      fail("Unterminated character class");
      return result;
    }
    const char32_t c = next();
    if (c == '[') {
      result.set = character_class();
      return result;
    }
    if (c == '\\') {
      if (at_end()) {
        fail("Trailing \"\\\"");
        return result;
      }
      const char32_t e = peek();
      if (e == 'q') {
        next();
        result.set = string_disjunction();
        return result;
      }
      if (class_escape(&result.set) || !ok()) return result;
      if (e == 'b' || is_class_set_punctuator(e, false)) {
        next();
        return character(e == 'b' ? 0x08 : e);
      }
      if (e >= '1' && e <= '9') {
        fail("Backreference inside a character class");
        return result;
      }
      char32_t value = 0;
      if (!character_escape(&value)) return result;
      return character(value);
    }
    if (is_class_set_syntax_character(c)) {
      fail("Character must be escaped inside a character class");
      return result;
    }
    if (is_class_set_punctuator(c, true) && !at_end() && peek() == c) {
      fail("Reserved double punctuator inside a character class");
      return result;
    }
    return character(c);
  }

  // After "\\q": "{abc|d|}", strings of any length including none.
  ClassSet string_disjunction() {
    if (at_end() || next() != '{') {
      fail("Invalid escape");
      return {};
    }
    std::string items;
    std::set<std::u32string> strings;
    bool may_contain_strings = false;
    std::u32string current;
    for (;;) {
      if (at_end()) {
        fail("Unterminated class string disjunction");
        return {};
      }
      const char32_t c = peek();
      if (c == '|' || c == '}') {
        next();
        if (current.size() == 1) {
          items += hex_escape(current[0]);
        } else {
          if (options_.ignore_case) {
            for (char32_t& cp : current) cp = simple_case_fold(cp);
          }
          strings.insert(current);
          may_contain_strings = true;
        }
        current.clear();
        if (c == '}') break;
        continue;
      }
      const Operand character = class_operand_character();
      if (!ok()) return {};
      current.push_back(character.cp);
    }
    ClassSet result = items.empty() ? no_code_points() : simple_set(std::move(items));
    result.strings = std::move(strings);
    result.may_contain_strings = may_contain_strings;
    return result;
  }

  // One character of a class string: an escape or a character allowed unescaped in a class.
  Operand class_operand_character() {
    const char32_t c = next();
    if (c == '\\') {
      if (at_end()) {
        fail("Trailing \"\\\"");
        return {};
      }
      const char32_t e = peek();
      if (e == 'b' || is_class_set_punctuator(e, false)) {
        next();
        return character(e == 'b' ? 0x08 : e);
      }
      char32_t value = 0;
      if (!character_escape(&value)) return {};
      return character(value);
    }
    if (is_class_set_syntax_character(c)) {
      fail("Character must be escaped inside a character class");
      return {};
    }
    if (is_class_set_punctuator(c, true) && !at_end() && peek() == c) {
      fail("Reserved double punctuator inside a character class");
      return {};
    }
    return character(c);
  }

  static Operand character(char32_t c) {
    Operand result;
    result.set = simple_set(hex_escape(c));
    result.single = true;
    result.cp = c;
    return result;
  }

  std::string_view src_;
  TranslateOptions options_;
  std::size_t pos_ = 0;
  std::string out_;
  std::string error_;
  std::uint64_t captures_ = 0;          // capturing groups in the source
  std::uint64_t emitted_captures_ = 0;  // of those, how many are translated so far
  std::uint64_t helper_groups_ = 0;
  std::uint64_t backreferences_ = 0;
  // Where the translation stands: for each enclosing disjunction, which alternative.
  struct Branch {
    int disjunction;
    int alternative;
  };
  static bool in_other_alternative(const std::vector<Branch>& a, const std::vector<Branch>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (a[i].disjunction != b[i].disjunction) return false;
      if (a[i].alternative != b[i].alternative) return true;
    }
    return false;
  }
  std::vector<Branch> branch_path_;
  int disjunctions_ = 0;
  std::map<std::string, std::vector<std::uint64_t>> group_numbers_;  // named groups, in order
  std::map<std::string, std::vector<std::vector<Branch>>> named_group_paths_;
  std::vector<LookbehindCallout> lookbehinds_;
  int depth_ = 0;
};

}  // namespace

base::Result<Translation> translate_regexp(std::string_view source,
                                           const TranslateOptions& options) {
  return Translator(source, options).run();
}

}  // namespace velkaris::urlpattern::detail
