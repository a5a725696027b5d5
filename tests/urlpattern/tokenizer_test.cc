// Pattern tokenizer: token boundaries, escapes, and the strict/lenient error policies.
#include "urlpattern/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaris::urlpattern::detail {
namespace {

// One letter per token type, then the value: "N:id" is a name token with value "id".
std::string render(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    static constexpr char kLetters[] = "{}RNCEMAXI";
    out += kLetters[static_cast<int>(t.type)];
    out += ':';
    out += t.value;
    out += ' ';
  }
  return out;
}

struct TokenCase {
  const char* input;
  const char* tokens;
};

TEST(Tokenizer, SplitsPatternText) {
  const TokenCase cases[] = {
      {"/a", "C:/ C:a X: "},
      {":id(\\d+)?", "N:id R:\\d+ M:? X: "},
      {"{x}*+", "{:{ C:x }:} A:* M:+ X: "},
      {"\\:\\{", "E:: E:{ X: "},
      {":café_1$x", "N:café_1$x X: "},
      {"(a(?:b)c)", "R:a(?:b)c X: "},
      {"(\\))", "R:\\) X: "},
      {"é", "C:é X: "},
      {"", "X: "},
  };
  for (const TokenCase& c : cases) {
    const auto tokens = tokenize(c.input, TokenizePolicy::kStrict);
    ASSERT_TRUE(tokens.ok()) << c.input << ": " << tokens.error().message;
    EXPECT_EQ(render(tokens.value()), c.tokens) << c.input;
  }
}

TEST(Tokenizer, RecordsByteOffsets) {
  const auto tokens = tokenize("é:n", TokenizePolicy::kStrict);
  ASSERT_TRUE(tokens.ok());
  ASSERT_EQ(tokens->size(), 3u);
  EXPECT_EQ((*tokens)[1].index, 2u);
  EXPECT_EQ((*tokens)[2].index, 4u);
}

TEST(Tokenizer, StrictPolicyRejectsMalformedConstructs) {
  const char* bad[] = {
      "a\\",     // trailing escape
      ":",       // name missing
      ":1a",     // name may not start with a digit
      "(?a)",    // regexp may not start with "?"
      "(a(b))",  // capturing group inside a regexp
      "(ab",     // unterminated
      "()",      // empty
      "(é)",     // non-ASCII in a regexp
      "(a\\é)",  // non-ASCII escape in a regexp
      "(a(",     // "(" at the very end
  };
  for (const char* input : bad) {
    const auto tokens = tokenize(input, TokenizePolicy::kStrict);
    EXPECT_FALSE(tokens.ok()) << input;
    if (!tokens.ok()) {
      EXPECT_NE(tokens.error().message.find("at index"), std::string::npos)
          << tokens.error().message;
    }
  }
}

TEST(Tokenizer, LenientPolicyTurnsErrorsIntoInvalidChars) {
  const auto tokens = tokenize("a:(b", TokenizePolicy::kLenient);
  ASSERT_TRUE(tokens.ok());
  // ":" without a name and "(" without a ")" become invalid chars; the rest is re-read.
  EXPECT_EQ(render(tokens.value()), "C:a I:: I:( C:b X: ");
}

}  // namespace
}  // namespace velkaris::urlpattern::detail
