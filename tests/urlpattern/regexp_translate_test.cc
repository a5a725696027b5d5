// Regexp groups follow script regular expression rules ("v" flag), not PCRE2's. Each case is
// compiled through the translation and matched against a whole subject.
#include "urlpattern/regexp_translate.h"

#include <gtest/gtest.h>

#include <string>

#include "urlpattern/regex.h"

namespace velkaris::urlpattern::detail {
namespace {

struct MatchCase {
  const char* regexp;
  const char* subject;
  bool matches;
};

class RegexpSemanticsTest : public testing::TestWithParam<MatchCase> {};

TEST_P(RegexpSemanticsTest, MatchesLikeScriptEngines) {
  const MatchCase& c = GetParam();
  const base::Result<Regex> regex = Regex::compile(std::string("^(?:") + c.regexp + ")$", false);
  ASSERT_TRUE(regex.ok()) << c.regexp << ": " << regex.error().message;
  EXPECT_EQ(regex->match(c.subject), c.matches) << c.regexp << " on \"" << c.subject << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Translation, RegexpSemanticsTest,
    testing::Values(
        // "." stops at line terminators only.
        MatchCase{".", "a", true}, MatchCase{".", "\n", false}, MatchCase{".", "\r", false},
        MatchCase{".", "\u2028", false}, MatchCase{".", "\u0085", true},
        MatchCase{".", "\u00e9", true}, MatchCase{".", "\U0001F6B2", true},
        // "\s" is Unicode white space; "\v" is one character, not a class.
        MatchCase{"\\s", "\u00a0", true}, MatchCase{"\\s", "\ufeff", true},
        MatchCase{"\\S", "\u00a0", false}, MatchCase{"[\\S]", "a", true},
        MatchCase{"\\v", "\x0b", true}, MatchCase{"\\v", "\n", false},
        MatchCase{"\\d", "\u0663", false}, MatchCase{"\\w", "\u00e9", false},
        // Empty classes.
        MatchCase{"a[]", "a", false}, MatchCase{"[^]", "\n", true},
        // "v" flag set operations and nested classes.
        MatchCase{"[[a-z]--[aeiou]]", "b", true}, MatchCase{"[[a-z]--[aeiou]]", "a", false},
        MatchCase{"[\\d&&[0-4]]", "3", true}, MatchCase{"[\\d&&[0-4]]", "7", false},
        MatchCase{"[^[a-z]--a]", "a", true}, MatchCase{"[^[a-z]--a]", "b", false},
        MatchCase{"[[ab][cd]]", "c", true}, MatchCase{"[^\\S]", " ", true},
        MatchCase{"[\\-\\&]", "-", true}, MatchCase{"[\\]\\\\]", "\\", true},
        // Escapes.
        MatchCase{"\\u{1F6B2}", "\U0001F6B2", true},
        MatchCase{"\\uD83D\\uDEB2", "\U0001F6B2", true}, MatchCase{"\\x41\\u0042", "AB", true},
        MatchCase{"\\cJ", "\n", true}, MatchCase{"\\/\\.", "/.", true},
        MatchCase{"a\\0?", "a", true}, MatchCase{"\\p{Lu}+", "AÉ", true},
        MatchCase{"\\p{Lu}", "a", false}, MatchCase{"\\p{Letter}", "é", true},
        MatchCase{"\\p{Script=Greek}", "α", true}, MatchCase{"\\P{Assigned}", "a", false},
        // Quantifiers, lookaround, backreferences.
        MatchCase{"a{2,3}", "aaa", true}, MatchCase{"a{2,3}", "aaaa", false},
        MatchCase{"a{2,}", "aaaaa", true}, MatchCase{"(?=a)\\w", "a", true},
        MatchCase{"(?!a)\\w", "a", false}, MatchCase{"x(?<=x)y", "xy", true},
        MatchCase{"(a|b)\\1", "aa", true}, MatchCase{"(a|b)\\1", "ab", false},
        MatchCase{"\\1(a)", "a", true}, MatchCase{"a$", "a\n", false}));

TEST(RegexpTranslation, OptionalIterationThatMatchesNothingLeavesGroupUnset) {
  // Script engines reject the empty iteration, so the group stays undefined; PCRE2 alone
  // would report it as "".
  const base::Result<Regex> regex = Regex::compile("^(a*)?(b*)$", false);
  ASSERT_TRUE(regex.ok()) << regex.error().message;
  std::vector<std::optional<std::string_view>> groups;
  ASSERT_TRUE(regex->match("bb", &groups));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_FALSE(groups[0].has_value());
  EXPECT_EQ(groups[1], "bb");
  ASSERT_TRUE(regex->match("ab", &groups));
  EXPECT_EQ(groups[0], "a");
}

TEST(RegexpTranslation, IgnoreCaseFoldsUnicode) {
  const base::Result<Regex> regex = Regex::compile("^(?:stra\\u00dfe|\u00e9t\u00e9)$", true);
  ASSERT_TRUE(regex.ok()) << regex.error().message;
  EXPECT_TRUE(regex->match("STRA\u00dfE"));
  EXPECT_TRUE(regex->match("\u00c9T\u00c9"));
}

TEST(RegexpTranslation, RejectsWhatScriptSyntaxRejects) {
  const char* bad[] = {
      "\\m",     "a{",      "{1}",         "a{2,1}",    "]",         "}",          "a**",
      "a{1}{2}", "*a",      "(?<n>a)",     "(?i)a",     "(?i:a)",    "\\k<n>",     "(a)\\2",
      "\\c1",    "\\x1",    "\\u{110000}", "\\uD800",   "\\01",      "[z-a]",      "[a-]",
      "[(]",     "[a&&&b]", "[a--b&&c]",   "[a&&b--c]", "[\\q{ab}]", "[aa&&a]x[",  "[\\d-z]",
      "[&&a]",   "[a!!b]",  "\\-",         "(?=a)*",    "\\p{Nope}", "\\p{Greek}", "a)",
      "(a",      "\\p{Lu",  "a{99999}",    "[\\1]",     "\\",
  };
  for (const char* regexp : bad) {
    const base::Result<std::string> translated = translate_regexp(regexp);
    EXPECT_FALSE(translated.ok()) << regexp << " -> " << (translated.ok() ? *translated : "");
  }
}

TEST(RegexpTranslation, RefusesDeepNestingInsteadOfRecursing) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "(?:";
  deep += "a";
  for (int i = 0; i < 10000; ++i) deep += ")";
  const base::Result<std::string> translated = translate_regexp(deep);
  ASSERT_FALSE(translated.ok());
  EXPECT_NE(translated.error().message.find("Nested too deeply"), std::string::npos);

  std::string classes(10000, '[');
  EXPECT_FALSE(translate_regexp(classes).ok());
}

TEST(RegexpTranslation, BacktrackingLimitEndsPathologicalMatches) {
  const base::Result<Regex> regex = Regex::compile("^((?:a+)+)b$", false);
  ASSERT_TRUE(regex.ok());
  // Exponential in the subject length without a limit; the limit makes it "no match".
  EXPECT_FALSE(regex->match(std::string(5000, 'a')));
  EXPECT_TRUE(regex->match(std::string(50, 'a') + "b"));
}

}  // namespace
}  // namespace velkaris::urlpattern::detail
