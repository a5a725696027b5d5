#include "urlpattern/tokenizer.h"

#include <string>

#include "base/utf8.h"
#include "urlpattern/name_code_point.h"

namespace velkaris::urlpattern::detail {
namespace {

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  base::Result<std::vector<Token>> run() {
    while (index_ < input_.size() && !failed_) {
      next_index_ = index_;
      const char32_t cp = next_code_point();
      switch (cp) {
        case '*':
          add_default(TokenType::kAsterisk);
          break;
        case '+':
        case '?':
          add_default(TokenType::kOtherModifier);
          break;
        case '\\':
          escaped_char();
          break;
        case '{':
          add_default(TokenType::kOpen);
          break;
        case '}':
          add_default(TokenType::kClose);
          break;
        case ':':
          name();
          break;
        case '(':
          regexp();
          break;
        default:
          add_default(TokenType::kChar);
          break;
      }
    }
    if (failed_) return base::Error{std::move(error_)};
    add(TokenType::kEnd, index_, index_, 0);
    return std::move(tokens_);
  }

 private:
  char32_t next_code_point() {
    const base::utf8::Decoded cp = base::utf8::decode(input_, next_index_);
    next_index_ += cp.length;
    return cp.value;
  }

  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t value_length) {
    tokens_.push_back(Token{type, index_, input_.substr(value_position, value_length)});
    index_ = next_position;
  }
  void add_default(TokenType type) { add(type, next_index_, index_, next_index_ - index_); }

  void fail(std::size_t next_position, std::size_t value_position, std::string message) {
    if (policy_ == TokenizePolicy::kLenient) {
      add(TokenType::kInvalidChar, next_position, value_position, next_position - value_position);
      return;
    }
    failed_ = true;
    error_ = std::move(message) + " at index " + std::to_string(value_position);
  }

  void escaped_char() {
    if (next_index_ == input_.size()) {
      fail(next_index_, index_, "Trailing escape character \"\\\"");
      return;
    }
    const std::size_t escaped_index = next_index_;
    next_code_point();
    add(TokenType::kEscapedChar, next_index_, escaped_index, next_index_ - escaped_index);
  }

  void name() {
    const std::size_t start = next_index_;
    std::size_t position = start;
    while (position < input_.size()) {
      const base::utf8::Decoded cp = base::utf8::decode(input_, position);
      if (!is_name_code_point(cp.value, position == start)) break;
      position += cp.length;
    }
    if (position == start) {
      fail(start, index_, "Missing group name after \":\"");
      return;
    }
    add(TokenType::kName, position, start, position - start);
  }

  void regexp() {
    int depth = 1;
    const std::size_t start = next_index_;
    std::size_t position = start;
    while (position < input_.size()) {
      next_index_ = position;
      const char32_t cp = next_code_point();
      if (cp >= 0x80) {
        fail(start, index_, "Non-ASCII character in regular expression group");
        return;
      }
      if (position == start && cp == '?') {
        fail(start, index_, "Regular expression group may not start with \"?\"");
        return;
      }
      if (cp == '\\') {
        if (next_index_ == input_.size()) {
          fail(start, index_, "Trailing escape character in regular expression group");
          return;
        }
        if (next_code_point() >= 0x80) {
          fail(start, index_, "Non-ASCII character in regular expression group");
          return;
        }
        position = next_index_;
        continue;
      }
      if (cp == ')') {
        if (--depth == 0) {
          position = next_index_;
          break;
        }
      } else if (cp == '(') {
        ++depth;
        if (next_index_ == input_.size()) {
          fail(start, index_, "Unterminated regular expression group");
          return;
        }
        const std::size_t after_paren = next_index_;
        if (next_code_point() != '?') {
          fail(start, index_, "Capturing group inside a regular expression group");
          return;
        }
        next_index_ = after_paren;
      }
      position = next_index_;
    }
    if (depth != 0) {
      fail(start, index_, "Unterminated regular expression group");
      return;
    }
    const std::size_t length = position - start - 1;
    if (length == 0) {
      fail(start, index_, "Empty regular expression group");
      return;
    }
    add(TokenType::kRegexp, position, start, length);
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace

base::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace velkaris::urlpattern::detail
