#include "urlpattern/pattern_parser.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "urlpattern/pattern_limits.h"
#include "urlpattern/regexp_source.h"
#include "urlpattern/tokenizer.h"

namespace velkaris::urlpattern::detail {
namespace {

class Parser {
 public:
  Parser(std::vector<Token> tokens, const PatternOptions& options, EncodingCallback encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  base::Result<PartList> run() {
    while (index_ < tokens_.size() && error_.empty()) {
      const Token* char_token = try_consume(TokenType::kChar);
      const Token* name_token = try_consume(TokenType::kName);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix = char_token != nullptr ? std::string(char_token->value) : "";
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_fixed_ += prefix;
          prefix.clear();
        }
        flush_pending_fixed();
        const Token* modifier = try_consume_modifier();
        add_part(prefix, name_token, regexp_or_wildcard, "", modifier);
        continue;
      }
      const Token* fixed = char_token;
      if (fixed == nullptr) fixed = try_consume(TokenType::kEscapedChar);
      if (fixed != nullptr) {
        pending_fixed_ += fixed->value;
        continue;
      }
      if (try_consume(TokenType::kOpen) != nullptr) {
        const std::string prefix = consume_text();
        name_token = try_consume(TokenType::kName);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        const std::string suffix = consume_text();
        if (!consume_required(TokenType::kClose, "Missing \"}\" to close a group")) break;
        const Token* modifier = try_consume_modifier();
        add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier);
        continue;
      }
      flush_pending_fixed();
      consume_required(TokenType::kEnd, "Unexpected character");
    }
    if (!error_.empty()) return base::Error{std::move(error_)};
    return std::move(parts_);
  }

 private:
  const Token* try_consume(TokenType type) {
    // A strict token list always ends in kEnd, and nothing is consumed past it.
    const Token& token = tokens_[index_];
    if (token.type != type) return nullptr;
    ++index_;
    return &token;
  }

  const Token* try_consume_modifier() {
    const Token* token = try_consume(TokenType::kOtherModifier);
    return token != nullptr ? token : try_consume(TokenType::kAsterisk);
  }

  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::kRegexp);
    if (name_token == nullptr && token == nullptr) token = try_consume(TokenType::kAsterisk);
    return token;
  }

  bool consume_required(TokenType type, const char* message) {
    const std::size_t at = tokens_[index_].index;
    if (try_consume(type) != nullptr) return true;
    if (error_.empty()) {
      const bool nested = type == TokenType::kClose && tokens_[index_].type == TokenType::kOpen;
      error_ = std::string(nested ? "Groups (\"{...}\") cannot be nested" : message) +
               " at index " + std::to_string(at);
    }
    return false;
  }

  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* token = try_consume(TokenType::kChar);
      if (token == nullptr) token = try_consume(TokenType::kEscapedChar);
      if (token == nullptr) return result;
      result += token->value;
    }
  }

  base::Result<std::string> encode(std::string_view text) {
    if (encode_ == nullptr) return std::string(text);
    return encode_(text);
  }

  void flush_pending_fixed() {
    if (pending_fixed_.empty()) return;
    base::Result<std::string> encoded = encode(pending_fixed_);
    pending_fixed_.clear();
    if (!encoded) {
      set_error(encoded.error().message);
      return;
    }
    Part part;
    part.type = PartType::kFixedText;
    part.value = std::move(encoded.value());
    parts_.push_back(std::move(part));
  }

  void set_error(const std::string& message) {
    if (error_.empty()) error_ = message;
  }

  void add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                const std::string& suffix, const Token* modifier_token) {
    Modifier modifier = Modifier::kNone;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = Modifier::kOptional;
      } else if (modifier_token->value == "*") {
        modifier = Modifier::kZeroOrMore;
      } else {
        modifier = Modifier::kOneOrMore;
      }
    }
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == Modifier::kNone) {
      pending_fixed_ += prefix;
      return;
    }
    flush_pending_fixed();
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      if (prefix.empty()) return;
      base::Result<std::string> encoded = encode(prefix);
      if (!encoded) return set_error(encoded.error().message);
      Part part;
      part.type = PartType::kFixedText;
      part.value = std::move(encoded.value());
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return;
    }
    Part part;
    part.modifier = modifier;
    if (regexp_or_wildcard == nullptr) {
      part.value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::kAsterisk) {
      part.value = kFullWildcardRegexp;
    } else {
      part.value = std::string(regexp_or_wildcard->value);
    }
    part.type = PartType::kRegexp;
    if (part.value == segment_wildcard_) {
      part.type = PartType::kSegmentWildcard;
      part.value.clear();
    } else if (part.value == kFullWildcardRegexp) {
      part.type = PartType::kFullWildcard;
      part.value.clear();
    }
    if (name_token != nullptr) {
      part.name = std::string(name_token->value);
    } else {
      part.name = std::to_string(next_numeric_name_++);
    }
    if (names_.size() == kMaxGroups) {
      return set_error("Too many groups (at most " + std::to_string(kMaxGroups) + ")");
    }
    if (!names_.insert(part.name).second) {
      return set_error("Duplicate group name \"" + part.name + "\"");
    }
    base::Result<std::string> encoded_prefix = encode(prefix);
    if (!encoded_prefix) return set_error(encoded_prefix.error().message);
    base::Result<std::string> encoded_suffix = encode(suffix);
    if (!encoded_suffix) return set_error(encoded_suffix.error().message);
    part.prefix = std::move(encoded_prefix.value());
    part.suffix = std::move(encoded_suffix.value());
    parts_.push_back(std::move(part));
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  EncodingCallback encode_;
  std::string segment_wildcard_;
  PartList parts_;
  std::string pending_fixed_;
  std::size_t index_ = 0;
  unsigned next_numeric_name_ = 0;
  std::unordered_set<std::string> names_;
  std::string error_;
};

}  // namespace

base::Result<PartList> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                            EncodingCallback encode) {
  return Parser(VELKARIS_TRY(tokenize(input, TokenizePolicy::kStrict)), options, encode).run();
}

}  // namespace velkaris::urlpattern::detail
