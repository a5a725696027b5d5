// Label patterns in glob syntax, as grants name windows and web views: "*" any run of
// characters, "?" one character, "[abc]" / "[a-z]" / "[!abc]" a set, "\" escapes the next
// character. Everything else matches itself, byte for byte and case-sensitively.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/common/result.h"

namespace velkaris::shell::bridge {

class Glob {
 public:
  // An error for an unclosed set or a trailing escape.
  static Result<Glob> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  struct Token {
    enum class Kind { kLiteral, kAny, kStar, kSet } kind;
    char literal = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;
  };
  explicit Glob(std::string pattern, std::vector<Token> tokens)
      : pattern_(std::move(pattern)), tokens_(std::move(tokens)) {}
  static bool token_matches(const Token& token, char c);

  std::string pattern_;
  std::vector<Token> tokens_;
};

}  // namespace velkaris::shell::bridge
