// Regexp groups follow script regular expression rules ("v" flag), not PCRE2's. Each case is
// compiled through the translation and matched against a whole subject.
#include "urlpattern/regexp_translate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "urlpattern/regex.h"

namespace velkaris::urlpattern::detail {
namespace {

enum class Case { kSensitive, kIgnore };

struct MatchCase {
  const char* regexp;
  const char* subject;
  bool matches;
  Case letter_case = Case::kSensitive;
};

// Named by its expression and subject: without this GoogleTest prints the case's bytes, its
// padding among them, which nothing ever wrote.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.regexp) << " on " << testing::PrintToString(c.subject);
}

class RegexpSemanticsTest : public testing::TestWithParam<MatchCase> {};

TEST_P(RegexpSemanticsTest, MatchesLikeScriptEngines) {
  const MatchCase& c = GetParam();
  const base::Result<Regex> regex =
      Regex::compile(std::string("^(?:") + c.regexp + ")$", c.letter_case == Case::kIgnore);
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

constexpr Case kIgnore = Case::kIgnore;

// Caseless classes compare case foldings, properties and "\\w" included, and the complement
// of a property leaves out every case of its members.
INSTANTIATE_TEST_SUITE_P(
    IgnoreCase, RegexpSemanticsTest,
    testing::Values(
        MatchCase{"\\p{Lu}+", "abc", true, kIgnore}, MatchCase{"\\P{Ll}+", "AB", false, kIgnore},
        MatchCase{"\\P{Ll}+", "12", true, kIgnore}, MatchCase{"\\P{Lu}", "a", false, kIgnore},
        MatchCase{"\\p{Lowercase_Letter}", "\u212a", true, kIgnore},
        MatchCase{"[^\\p{Lu}]", "a", false, kIgnore}, MatchCase{"[^\\p{Lu}]", "1", true, kIgnore},
        MatchCase{"\\w", "\u017f", true, kIgnore}, MatchCase{"\\W", "\u017f", false, kIgnore},
        MatchCase{"\\w", "\u017f", false}, MatchCase{"\\p{Script=Greek}", "\u03a3", true, kIgnore},
        MatchCase{"[\\p{Lu}--[a-c]]", "B", false, kIgnore},
        MatchCase{"[\\p{Lu}--[a-c]]", "d", true, kIgnore},
        MatchCase{"[\\p{Ll}&&\\p{Lu}]", "a", true, kIgnore},
        MatchCase{"[\\p{Ll}&&\\p{Lu}]", "a", false}));

constexpr const char* kYearMonth = "(?:(?<y>\\d{4})-(?<m>\\d\\d)|(?<m>\\d\\d)/(?<y>\\d{4}))#\\k<y>";

// Named groups and their backreferences.
INSTANTIATE_TEST_SUITE_P(
    NamedGroups, RegexpSemanticsTest,
    testing::Values(MatchCase{"(?<year>\\d{4})-\\k<year>", "2024-2024", true},
                    MatchCase{"(?<year>\\d{4})-\\k<year>", "2024-2025", false},
                    MatchCase{"\\k<x>(?<x>a)", "a", true}, MatchCase{"(?<$_\u00e91>a)", "a", true},
                    MatchCase{"(?<\\u0041b>a)\\k<Ab>", "aa", true},
                    MatchCase{"(?<\\u{1d4d0}>a)\\k<\\uD835\\uDCD0>", "aa", true},
                    MatchCase{"(?<a>x)\\k<a>", "xX", true, kIgnore},
                    // A name repeated in alternatives refers to the group that took part.
                    MatchCase{kYearMonth, "2024-05#2024", true},
                    MatchCase{kYearMonth, "05/2024#2024", true},
                    MatchCase{kYearMonth, "05/2024#05", false},
                    MatchCase{"(?:(?<a>x)|(?<a>y))\\k<a>", "yy", true},
                    MatchCase{"(?:(?<a>x)|(?<a>y))\\k<a>", "yx", false}));

// Lookbehinds whose length varies, which PCRE2 cannot run as lookbehinds.
INSTANTIATE_TEST_SUITE_P(VariableLookbehind, RegexpSemanticsTest,
                         testing::Values(MatchCase{"[a-z]+(?<=ab+)", "cabbb", true},
                                         MatchCase{"[a-z]+(?<=ab+)", "cb", false},
                                         MatchCase{"[a-z]+(?<!x+)", "abx", false},
                                         MatchCase{"[a-z]+(?<!x+)", "abc", true},
                                         MatchCase{"a+(?<=^a{2,3})", "aa", true},
                                         MatchCase{"a+(?<=^a{2,3})", "aaaa", false},
                                         MatchCase{"a(?<=(?=ab)a*)b", "ab", true},
                                         MatchCase{"[a-z]+(?<=(?<!c)b+)", "abb", true},
                                         MatchCase{"[a-z]+(?<=(?<!c)b+)", "cbb", true},
                                         MatchCase{"[a-z]+(?<=(?<!c)b+)", "cb", false},
                                         MatchCase{"[a-z]+(?<=(?<=^c[a-z]*)b+)", "cabb", true},
                                         MatchCase{"[a-z]+(?<=(?<=^c[a-z]*)b+)", "xabb", false},
                                         MatchCase{"[a-z]+(?<=AB+)", "cabb", true, kIgnore},
                                         MatchCase{"(a)(?<=b|cd)", "a", false}));

// Class string disjunctions and the emoji properties of strings.
INSTANTIATE_TEST_SUITE_P(
    ClassStrings, RegexpSemanticsTest,
    testing::Values(
        MatchCase{"[\\q{abc|d}]+", "abcd", true}, MatchCase{"[\\q{abc|d}]+", "ab", false},
        MatchCase{"[\\q{abc}a-c]", "b", true}, MatchCase{"[\\q{}]", "", true},
        MatchCase{"[[\\q{ab|cd}]--\\q{ab}]", "ab", false},
        MatchCase{"[[\\q{ab|cd}]--\\q{ab}]", "cd", true},
        MatchCase{"[\\q{ab|cd}&&\\q{cd|x}]", "cd", true},
        MatchCase{"[\\q{ab|cd}&&\\q{cd|x}]", "x", false},
        MatchCase{"[\\q{ab|cd}&&\\q{cd|x}]", "ab", false}, MatchCase{"[\\q{\\||\\}}]", "}", true},
        MatchCase{"[\\q{AB}]", "ab", true, kIgnore},
        MatchCase{"[\\q{AB}--\\q{ab}]", "ab", false, kIgnore},
        MatchCase{"\\p{RGI_Emoji}", "\U0001F600", true},
        MatchCase{"\\p{RGI_Emoji}", "\U0001F468\u200D\U0001F469\u200D\U0001F467", true},
        MatchCase{"\\p{RGI_Emoji}", "\U0001F1EB\U0001F1F7", true},
        MatchCase{"\\p{RGI_Emoji}", "#\uFE0F\u20E3", true}, MatchCase{"\\p{RGI_Emoji}", "a", false},
        MatchCase{"\\p{RGI_Emoji}", "\U0001F1EB", false},
        MatchCase{"\\p{RGI_Emoji_Flag_Sequence}", "\U0001F1EB\U0001F1F7", true},
        MatchCase{"\\p{RGI_Emoji_Flag_Sequence}", "\U0001F600", false},
        MatchCase{"\\p{Basic_Emoji}", "\u231a", true},
        MatchCase{"[\\p{RGI_Emoji}--\\q{\U0001F1EB\U0001F1F7}]", "\U0001F1EB\U0001F1F7", false},
        MatchCase{"[\\p{RGI_Emoji}a]+", "a\U0001F44D\U0001F3FDa", true}));

TEST(RegexpTranslation, ClassStringsTryLongestFirst) {
  const base::Result<Regex> regex = Regex::compile("^([\\q{a|ab|abc}])(.*)$", false);
  ASSERT_TRUE(regex.ok()) << regex.error().message;
  std::vector<std::optional<std::string_view>> groups;
  ASSERT_TRUE(regex->match("abcd", &groups));
  EXPECT_EQ(groups[0], "abc");
  EXPECT_EQ(groups[1], "d");
}

TEST(RegexpTranslation, NamedGroupsAreNumberedWithTheOthers) {
  const base::Result<Regex> regex = Regex::compile("^(a)(?<n>b)(c)$", false);
  ASSERT_TRUE(regex.ok()) << regex.error().message;
  std::vector<std::optional<std::string_view>> groups;
  ASSERT_TRUE(regex->match("abc", &groups));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1], "b");
  EXPECT_EQ(groups[2], "c");
}

// What PCRE2 cannot express is a clear compile error, never a different match.
TEST(RegexpTranslation, ReportsWhatItCannotExpress) {
  const struct {
    const char* regexp;
    const char* message;
  } cases[] = {
      {"(?<=(a+))b", "may not capture"},
      {"(a)(?<=\\1+)", "may not capture"},
      {"(?<a>x)(?<a>y)", "Duplicate capture group name"},
      {"(?<a>x)|(?:(?<a>y)|z)(?<a>w)", "Duplicate capture group name"},
      {"\\P{RGI_Emoji}", "Negated property of strings"},
      {"[^\\p{RGI_Emoji}]", "may contain strings"},
      {"[^\\q{}]", "may contain strings"},
      {"[^[\\q{ab}--\\q{ab}]]", "may contain strings"},
  };
  for (const auto& c : cases) {
    const base::Result<Regex> regex = Regex::compile(c.regexp, false);
    ASSERT_FALSE(regex.ok()) << c.regexp;
    EXPECT_NE(regex.error().message.find(c.message), std::string::npos)
        << c.regexp << ": " << regex.error().message;
  }
}

TEST(RegexpTranslation, LookbehindSearchesAreBounded) {
  // Each position asks the lookbehind again, and each ask searches back to the start.
  const base::Result<Regex> regex = Regex::compile("^(?:(?<=^a*)a)*b$", false);
  ASSERT_TRUE(regex.ok()) << regex.error().message;
  EXPECT_TRUE(regex->match("aaab"));
  EXPECT_FALSE(regex->match(std::string(20'000, 'a') + "b"));
}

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
      "\\m",
      "a{",
      "{1}",
      "a{2,1}",
      "]",
      "}",
      "a**",
      "a{1}{2}",
      "*a",
      "(?<1n>a)",
      "(?<a\u2192>a)",
      "(?<\\uD835>a)",
      "(?<a-b>a)",
      "(?<>a)",
      "(?i)a",
      "(?i:a)",
      "\\k<n>(?<m>a)",
      "(a)\\2",
      "\\c1",
      "\\x1",
      "\\u{110000}",
      "\\uD800",
      "\\01",
      "[z-a]",
      "[a-]",
      "[(]",
      "[a&&&b]",
      "[a--b&&c]",
      "[a&&b--c]",
      "[^\\q{ab}]",
      "[aa&&a]x[",
      "[\\d-z]",
      "[&&a]",
      "[a!!b]",
      "\\-",
      "(?=a)*",
      "\\p{Nope}",
      "\\p{Greek}",
      "a)",
      "(a",
      "\\p{Lu",
      "a{99999}",
      "[\\1]",
      "\\",
  };
  for (const char* regexp : bad) {
    const base::Result<Translation> translated = translate_regexp(regexp);
    EXPECT_FALSE(translated.ok()) << regexp << " -> "
                                  << (translated.ok() ? translated->pattern : "");
  }
}

TEST(RegexpTranslation, RefusesDeepNestingInsteadOfRecursing) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "(?:";
  deep += "a";
  for (int i = 0; i < 10000; ++i) deep += ")";
  const base::Result<Translation> translated = translate_regexp(deep);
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
