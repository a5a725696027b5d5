// Splits pattern text into tokens: literals, escapes, ":name", "(regexp)", "{", "}" and modifiers.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaris::urlpattern::detail {

enum class TokenType {
  kOpen,           // "{"
  kClose,          // "}"
  kRegexp,         // "(...)"; value is the text between the parentheses
  kName,           // ":name"; value is the name
  kChar,           // any other code point
  kEscapedChar,    // "\x"; value is the escaped code point
  kOtherModifier,  // "?" or "+"
  kAsterisk,       // "*"
  kEnd,
  kInvalidChar,  // only under the lenient policy, where an error becomes a token
};

struct Token {
  TokenType type;
  std::size_t index;       // byte offset of the token in the input
  std::string_view value;  // views the tokenized input
};

// Strict fails on the first malformed construct; lenient turns it into kInvalidChar tokens so
// the constructor-string parser can still find component boundaries.
enum class TokenizePolicy { kStrict, kLenient };

// `input` must be valid UTF-8 and must outlive the tokens. The list always ends in kEnd.
base::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

}  // namespace velkaris::urlpattern::detail
