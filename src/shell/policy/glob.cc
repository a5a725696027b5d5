#include "shell/policy/glob.h"

namespace velkaris::shell::bridge {

Result<Glob> Glob::compile(std::string_view pattern) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 == pattern.size()) {
        return make_error("label pattern \"" + std::string(pattern) + "\" ends with an escape");
      }
      tokens.push_back(Token{Token::Kind::kLiteral, pattern[++i], false, {}});
    } else if (c == '*') {
      // Runs of stars mean the same as one and would only slow matching down.
      if (tokens.empty() || tokens.back().kind != Token::Kind::kStar) {
        tokens.push_back(Token{Token::Kind::kStar, 0, false, {}});
      }
    } else if (c == '?') {
      tokens.push_back(Token{Token::Kind::kAny, 0, false, {}});
    } else if (c == '[') {
      Token set{Token::Kind::kSet, 0, false, {}};
      std::size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '!') {
        set.negated = true;
        ++j;
      }
      bool closed = false;
      bool first = true;
      while (j < pattern.size()) {
        // A "]" right after the opening is a member, not the end.
        if (pattern[j] == ']' && !first) {
          closed = true;
          break;
        }
        first = false;
        char low = pattern[j];
        if (low == '\\' && j + 1 < pattern.size()) low = pattern[++j];
        char high = low;
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          high = pattern[j + 2];
          if (high == '\\' && j + 3 < pattern.size()) high = pattern[++j + 2];
          j += 2;
        }
        if (static_cast<unsigned char>(high) < static_cast<unsigned char>(low)) {
          return make_error("label pattern \"" + std::string(pattern) + "\" has a reversed range");
        }
        set.ranges.emplace_back(low, high);
        ++j;
      }
      if (!closed) {
        return make_error("label pattern \"" + std::string(pattern) + "\" has an unclosed [");
      }
      tokens.push_back(std::move(set));
      i = j;
    } else {
      tokens.push_back(Token{Token::Kind::kLiteral, c, false, {}});
    }
  }
  return Glob(std::string(pattern), std::move(tokens));
}

bool Glob::token_matches(const Token& token, char c) {
  switch (token.kind) {
    case Token::Kind::kLiteral:
      return token.literal == c;
    case Token::Kind::kAny:
      return true;
    case Token::Kind::kSet: {
      bool in = false;
      const auto u = static_cast<unsigned char>(c);
      for (const auto& [low, high] : token.ranges) {
        in = in || (u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high));
      }
      return in != token.negated;
    }
    case Token::Kind::kStar:
      return false;
  }
  return false;
}

bool Glob::matches(std::string_view text) const {
  // Greedy matching with one backtrack point per star: linear in practice, never exponential.
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t star_p = std::string_view::npos;
  std::size_t star_t = 0;
  while (t < text.size()) {
    if (p < tokens_.size() && tokens_[p].kind == Token::Kind::kStar) {
      star_p = p++;
      star_t = t;
    } else if (p < tokens_.size() && token_matches(tokens_[p], text[t])) {
      ++p;
      ++t;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Token::Kind::kStar) ++p;
  return p == tokens_.size();
}

}  // namespace velkaris::shell::bridge
