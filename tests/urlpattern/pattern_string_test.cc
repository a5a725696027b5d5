// Parsing pattern text into parts and writing parts back as pattern text and regexps.
#include <gtest/gtest.h>

#include "urlpattern/pattern_parser.h"
#include "urlpattern/regexp_source.h"

namespace velkaris::urlpattern::detail {
namespace {

struct SourceCase {
  const char* pattern;
  const char* regexp;
  const char* pattern_string;
};

// Pathname options, no encoding: the generated forms depend only on the parser.
TEST(PatternSource, GeneratesRegexpAndNormalisedPattern) {
  const SourceCase cases[] = {
      {"/foo", "^\\/foo$", "/foo"},
      {"/:id", "^(?:\\/([^\\/]+?))$", "/:id"},
      {"/:id?", "^(?:\\/([^\\/]+?))?$", "/:id?"},
      {"/:id+", "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$", "/:id+"},
      {"/:id*", "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))?$", "/:id*"},
      {"/*", "^(?:\\/(.*))$", "/*"},
      {"*", "^(.*)$", "*"},
      {"**", "^((?:.*)*)$", "**"},  // the second "*" is a modifier
      {"*{}(.*)", "^(.*)(.*)$", "*(.*)"},
      {"/(\\d+)", "^(?:\\/(\\d+))$", "/(\\d+)"},
      {"/:a(.*)", "^(?:\\/(.*))$", "/:a(.*)"},
      {"{/a}?", "^(?:\\/a)?$", "{/a}?"},
      {"{a:b}", "^(?:a([^\\/]+?))$", "{a:b}"},
      {"/:a{b}", "^(?:\\/([^\\/]+?))b$", "{/:a}b"},
      {"/:a\\b", "^(?:\\/([^\\/]+?))b$", "{/:a}b"},
      {"/:a{:b}", "^(?:\\/([^\\/]+?))([^\\/]+?)$", "/:a:b"},
      {"/{:a.}+", "^\\/(?:((?:[^\\/]+?)(?:\\.(?:[^\\/]+?))*)\\.)$", "/{:a.}+"},
      {"a.b", "^a\\.b$", "a.b"},
      {"\\(\\)\\{\\}", "^\\(\\)\\{\\}$", "\\(\\)\\{\\}"},
      {"", "^$", ""},
  };
  for (const SourceCase& c : cases) {
    const auto parts = parse_pattern_string(c.pattern, PatternOptions::pathname(), nullptr);
    ASSERT_TRUE(parts.ok()) << c.pattern << ": " << parts.error().message;
    EXPECT_EQ(generate_regexp(parts.value(), PatternOptions::pathname()).source, c.regexp)
        << c.pattern;
    EXPECT_EQ(generate_pattern_string(parts.value(), PatternOptions::pathname()), c.pattern_string)
        << c.pattern;
  }
}

TEST(PatternSource, NamesGroupsInOrder) {
  const auto parts = parse_pattern_string("/:a/*/(x)/:b", PatternOptions::pathname(), nullptr);
  ASSERT_TRUE(parts.ok());
  const RegexpSource source = generate_regexp(parts.value(), PatternOptions::pathname());
  EXPECT_EQ(source.names, (std::vector<std::string>{"a", "0", "1", "b"}));
}

// Recompiling a normalised pattern must give the same pattern back.
TEST(PatternSource, NormalisedPatternIsStable) {
  const char* patterns[] = {"/:a{b}",        "/:a\\b",    "{:a}(.*)",   "*{}**?",
                            "/{x:y(\\d)z}*", ":a:b",      "/foo/(.*)?", "{/}:a",
                            "a*(b)",         "{:x(.*)}*", ":a{.}?b"};
  for (const char* pattern : patterns) {
    const auto first = parse_pattern_string(pattern, PatternOptions::pathname(), nullptr);
    ASSERT_TRUE(first.ok()) << pattern;
    const std::string normal = generate_pattern_string(first.value(), PatternOptions::pathname());
    const auto second = parse_pattern_string(normal, PatternOptions::pathname(), nullptr);
    ASSERT_TRUE(second.ok()) << normal;
    EXPECT_EQ(generate_pattern_string(second.value(), PatternOptions::pathname()), normal);
    EXPECT_EQ(generate_regexp(second.value(), PatternOptions::pathname()).source,
              generate_regexp(first.value(), PatternOptions::pathname()).source)
        << pattern;
  }
}

TEST(PatternSource, RejectsBadPatterns) {
  const struct {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"/:a/:a", "Duplicate group name"}, {"{a{b}}", "cannot be nested"}, {"{a", "Missing \"}\""},
      {"a}", "Unexpected character"},     {"?", "Unexpected character"},
  };
  for (const auto& c : cases) {
    const auto parts = parse_pattern_string(c.pattern, PatternOptions::pathname(), nullptr);
    ASSERT_FALSE(parts.ok()) << c.pattern;
    EXPECT_NE(parts.error().message.find(c.message), std::string::npos) << parts.error().message;
  }
}

}  // namespace
}  // namespace velkaris::urlpattern::detail
