// The public API: compiling, matching the three input kinds, groups, errors and hostile input.
#include "urlpattern/url_pattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "url/url.h"

namespace velkaris::urlpattern {
namespace {

UrlPattern must_compile(std::string_view pattern, Options options = {}) {
  base::Result<UrlPattern> result = UrlPattern::compile(pattern, options);
  EXPECT_TRUE(result.ok()) << pattern << ": " << (result.ok() ? "" : result.error().message);
  return std::move(result).value();
}

TEST(UrlPattern, ExecReportsGroupsPerComponent) {
  const UrlPattern pattern = must_compile("https://:sub.game.example/vlks/:page.php?*");
  const auto match = pattern.exec("https://s12.game.example/vlks/game.php?is_client=1#x");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ((*match)[Component::kHostname].input, "s12.game.example");
  ASSERT_NE((*match)[Component::kHostname].group("sub"), nullptr);
  EXPECT_EQ(*(*match)[Component::kHostname].group("sub"), "s12");
  EXPECT_EQ(*(*match)[Component::kPathname].group("page"), "game");
  EXPECT_EQ(*(*match)[Component::kSearch].group("0"), "is_client=1");
  EXPECT_EQ((*match)[Component::kHash].input, "x");
  EXPECT_EQ((*match)[Component::kPathname].group("missing"), nullptr);

  EXPECT_FALSE(pattern.exec("https://game.example/vlks/game.php").has_value());

  // Text then "*" is matched without the regexp engine; the group must still be filled.
  const UrlPattern prefix = must_compile("https://game.example/vlks/*");
  const auto rest = prefix.exec("https://game.example/vlks/client/login.php");
  ASSERT_TRUE(rest.has_value());
  EXPECT_EQ(*(*rest)[Component::kPathname].group("0"), "client/login.php");
  EXPECT_EQ((*rest)[Component::kProtocol].group("0"), nullptr);  // fixed text: no groups
  EXPECT_FALSE(prefix.exec("https://game.example/vlk/x").has_value());
}

TEST(UrlPattern, OptionalGroupThatDidNotTakePartHasNoValue) {
  const UrlPattern pattern = must_compile("https://a.example/items/:id?");
  const auto match = pattern.exec("https://a.example/items");
  ASSERT_TRUE(match.has_value());
  const ComponentMatch& path = (*match)[Component::kPathname];
  ASSERT_EQ(path.groups.size(), 1u);
  EXPECT_EQ(path.groups[0].name, "id");
  EXPECT_FALSE(path.groups[0].value.has_value());
  EXPECT_EQ(path.group("id"), nullptr);
}

TEST(UrlPattern, StringParsedUrlAndDictionaryInputsAgree) {
  const UrlPattern pattern = must_compile("https://game.example/vlks/*");
  const struct {
    const char* url;
    bool matches;
  } cases[] = {
      {"https://game.example/vlks/game.php?x=1", true},
      {"https://game.example/vlks/", true},
      {"https://game.example/other", false},
      {"https://GAME.example:443/vlks/%7Ea", true},
      {"https://game.example:444/vlks/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pattern.test(c.url), c.matches) << c.url;
    const auto parsed = url::Url::parse(c.url);
    ASSERT_TRUE(parsed.has_value()) << c.url;
    EXPECT_EQ(pattern.test(*parsed), c.matches) << c.url;
    Init parts;
    parts.protocol = std::string(parsed->scheme());
    parts.hostname = std::string(parsed->hostname());
    parts.port = std::string(parsed->port());
    parts.pathname = std::string(parsed->pathname());
    EXPECT_EQ(pattern.test(parts), c.matches) << c.url;
  }
}

TEST(UrlPattern, RelativeInputsResolveAgainstTheirBase) {
  const UrlPattern pattern = must_compile("https://game.example/vlks/:page.php");
  EXPECT_TRUE(pattern.test("game.php", "https://game.example/vlks/index.php"));
  EXPECT_FALSE(pattern.test("game.php", "https://game.example/other/"));
  EXPECT_FALSE(pattern.test("game.php", "not a base"));
  EXPECT_FALSE(pattern.test("game.php"));

  Init relative;
  relative.pathname = "game.php";
  relative.base_url = "https://game.example/vlks/";
  EXPECT_TRUE(pattern.test(relative));
}

TEST(UrlPattern, BaseUrlFillsInComponentsOfTheConstructorString) {
  const base::Result<UrlPattern> pattern =
      UrlPattern::compile("/api/:v/*", "https://game.example:8443");
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  EXPECT_EQ(pattern->protocol(), "https");
  EXPECT_EQ(pattern->hostname(), "game.example");
  EXPECT_EQ(pattern->port(), "8443");
  EXPECT_EQ(pattern->pathname(), "/api/:v/*");
  EXPECT_TRUE(pattern->test("https://game.example:8443/api/2/x"));
  EXPECT_FALSE(pattern->test("https://game.example/api/2/x"));
}

TEST(UrlPattern, IgnoreCaseAppliesToPathSearchAndHash) {
  const UrlPattern pattern =
      must_compile("https://game.example/Vlks/a.php?Q=1#Top", {.ignore_case = true});
  EXPECT_TRUE(pattern.test("https://game.example/VLKS/A.php?q=1#toP"));
  EXPECT_FALSE(pattern.test("https://game.example/VLKS/A.php?q=2#toP"));
  const UrlPattern strict = must_compile("https://game.example/Vlks/*");
  EXPECT_FALSE(strict.test("https://game.example/VLKS/a"));
}

TEST(UrlPattern, HasRegexpGroups) {
  EXPECT_FALSE(must_compile("https://a.example/:id/*").has_regexp_groups());
  EXPECT_TRUE(must_compile("https://a.example/(\\d+)").has_regexp_groups());
}

TEST(UrlPattern, CompileErrorsExplainTheProblem) {
  const struct {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"/no/protocol", "has no protocol"},
      {"https://a.example/:id/:id", "Duplicate group name \"id\""},
      {"https://a.example/(\\m)", "Invalid regular expression"},
      {"https://a.example/(a", "Unterminated regular expression group"},
      {"https://bad host/", "Invalid hostname"},
      {"https://a.example:99999/", "Invalid port"},
      {"https://a.example/{a{b}}", "cannot be nested"},
      {"https://a.example/\xff", "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    const base::Result<UrlPattern> result = UrlPattern::compile(c.pattern);
    ASSERT_FALSE(result.ok()) << c.pattern;
    EXPECT_NE(result.error().message.find(c.message), std::string::npos)
        << c.pattern << " gave: " << result.error().message;
  }
  EXPECT_FALSE(UrlPattern::compile("/a", "not a url").ok());
  Init bad;
  bad.hostname = "a b";
  EXPECT_FALSE(UrlPattern::compile(bad).ok());
}

TEST(UrlPattern, HostileInputFailsCleanly) {
  // Groups do not nest, so deep nesting is a plain syntax error, not a deep recursion.
  const std::string nested =
      "https://a.example/" + std::string(10000, '{') + "x" + std::string(10000, '}');
  const base::Result<UrlPattern> deep = UrlPattern::compile(nested);
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().message.find("cannot be nested"), std::string::npos);
  EXPECT_LT(deep.error().message.size(), 300u);  // the message quotes only the start of the pattern

  const std::string huge = "https://a.example/" + std::string(1 << 20, 'a');
  const base::Result<UrlPattern> big = UrlPattern::compile(huge);
  ASSERT_FALSE(big.ok());
  EXPECT_NE(big.error().message.find("too long"), std::string::npos);
  Init huge_parts;
  huge_parts.pathname = std::string(1 << 20, '*');
  EXPECT_FALSE(UrlPattern::compile(huge_parts).ok());

  std::string many_groups = "https://a.example";
  for (int i = 0; i < 2000; ++i) many_groups += "/:g" + std::to_string(i);
  const base::Result<UrlPattern> groups = UrlPattern::compile(many_groups);
  ASSERT_FALSE(groups.ok());
  EXPECT_NE(groups.error().message.find("Too many groups"), std::string::npos);

  std::string deep_regexp = "https://a.example/(";
  for (int i = 0; i < 5000; ++i) deep_regexp += "(?:";
  deep_regexp += std::string(5000, ')') + ")";
  EXPECT_FALSE(UrlPattern::compile(deep_regexp).ok());

  // Each emoji property of strings expands to thousands of sequences.
  std::string emoji = "https://a.example/(";
  for (int i = 0; i < 100; ++i) emoji += "\\p{RGI_Emoji}";
  const base::Result<UrlPattern> expanded = UrlPattern::compile(emoji + ")");
  ASSERT_FALSE(expanded.ok());
  EXPECT_NE(expanded.error().message.find("too large"), std::string::npos);

  std::string lookbehinds = "https://a.example/(";
  for (int i = 0; i < 300; ++i) lookbehinds += "(?<=a+)";
  const base::Result<UrlPattern> callouts = UrlPattern::compile(lookbehinds + ")");
  ASSERT_FALSE(callouts.ok());
  EXPECT_NE(callouts.error().message.find("Too many lookbehinds"), std::string::npos);
}

// A named group inside a regexp group is a capture like any other, and a component's group
// list is filled by position.
TEST(UrlPattern, NamedRegexpGroupsTakeTheirPlaceInTheGroupList) {
  const UrlPattern pattern = must_compile("https://a.example/((?<y>\\d+)x)/:id");
  const auto match = pattern.exec("https://a.example/12x/abc");
  ASSERT_TRUE(match.has_value());
  const ComponentMatch& path = (*match)[Component::kPathname];
  ASSERT_EQ(path.groups.size(), 2u);
  EXPECT_EQ(*path.group("0"), "12x");
  EXPECT_EQ(*path.group("id"), "12");
}

TEST(UrlPattern, NulBytesAndInvalidUtf8AreHandled) {
  const std::string with_nul("https://a.example/a\0b", 21);
  const base::Result<UrlPattern> pattern = UrlPattern::compile(with_nul);
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  EXPECT_EQ(pattern->pathname(), "/a%00b");
  EXPECT_TRUE(pattern->test(std::string("https://a.example/a\0b", 21)));
  EXPECT_FALSE(pattern->test("https://a.example/ab"));

  const UrlPattern any = must_compile("https://a.example/*");
  EXPECT_FALSE(any.test("https://a.example/\xff\xfe"));
  EXPECT_FALSE(any.test("/x", std::string_view("https://a.example/\xc3", 19)));
  Init parts;
  parts.pathname = "/\xc3";
  EXPECT_FALSE(any.test(parts));
  EXPECT_FALSE(any.exec(parts).has_value());
}

TEST(UrlPattern, ConcurrentMatchingOnOnePattern) {
  const UrlPattern pattern = must_compile("https://:sub.game.example/vlks/:page([a-z]+).php");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pattern, &wrong, t] {
      for (int i = 0; i < 500; ++i) {
        const std::string page = std::string(1 + (i + t) % 7, static_cast<char>('a' + t));
        const auto match =
            pattern.exec("https://s" + std::to_string(t) + ".game.example/vlks/" + page + ".php");
        if (!match || *(*match)[Component::kPathname].group("page") != page) ++wrong;
        if (pattern.test("https://s1.game.example/vlks/" + page + "1.php")) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(UrlPattern, CopiesShareTheCompiledPattern) {
  const UrlPattern original = must_compile("https://a.example/:x");
  const UrlPattern copy = original;
  EXPECT_EQ(copy.pathname(), original.pathname());
  EXPECT_TRUE(copy.test("https://a.example/y"));
}

}  // namespace
}  // namespace velkaris::urlpattern
