// Permission scopes for the host bridge: constructor strings with "*" for the unwritten parts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "url/url.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern {
namespace {

struct ScopeCase {
  const char* scope;
  const char* url;
  bool allowed;
};

// Named by its scope and address: without this GoogleTest prints the case's bytes, its padding
// among them, which nothing ever wrote.
void PrintTo(const ScopeCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.scope) << " for " << testing::PrintToString(c.url);
}

class ScopeTableTest : public testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeTableTest, AllowsOnlyTheNamedOrigin) {
  const ScopeCase& c = GetParam();
  const base::Result<UrlPattern> scope = compile_scope_pattern(c.scope);
  ASSERT_TRUE(scope.ok()) << scope.error().message;
  EXPECT_EQ(scope->test(c.url), c.allowed) << c.scope << " vs " << c.url;
  // A parsed URL is judged the same way as its string.
  if (const auto parsed = url::Url::parse(c.url)) {
    EXPECT_EQ(scope->test(*parsed), c.allowed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    GameSite, ScopeTableTest,
    testing::Values(
        ScopeCase{"https://game.example/*", "https://game.example/vlks/client/login.php", true},
        ScopeCase{"https://game.example/*",
                  "https://game.example/vlks/client/login.php?is_client=1", true},
        ScopeCase{"https://game.example/*", "https://game.example/vlks/game.php?is_client=1#chat",
                  true},
        ScopeCase{"https://game.example/*", "https://game.example/#frag", true},
        ScopeCase{"https://game.example/*", "https://game.example", true},
        ScopeCase{"https://game.example/*", "https://GAME.example:443/a", true},
        ScopeCase{"https://game.example/*", "http://game.example/", false},
        ScopeCase{"https://game.example/*", "https://x.game.example/", false},
        ScopeCase{"https://game.example/*", "https://game.example.evil.com/", false},
        ScopeCase{"https://game.example/*", "https://game.example:8443/", false},
        // Credentials do not change the origin, and scopes leave them unwritten.
        ScopeCase{"https://game.example/*", "https://user@game.example/", true},
        ScopeCase{"https://game.example/*", "not a url", false},
        // Missing, empty and "/" pathnames all widen to every page.
        ScopeCase{"https://game.example", "https://game.example/vlks/game.php?x=1", true},
        ScopeCase{"https://game.example/", "https://game.example/vlks/game.php", true},
        ScopeCase{"https://game.example/?", "https://game.example/a?b=c#d", true},
        ScopeCase{"https://game.example/#", "https://game.example/a?b#c", true},
        // A written pathname, query or fragment still restricts.
        ScopeCase{"https://game.example/vlks/*", "https://game.example/vlks/a.php?x", true},
        ScopeCase{"https://game.example/vlks/*", "https://game.example/other", false},
        // After "*", "?" is a modifier; after plain text it starts the query.
        ScopeCase{"https://game.example/a.php?is_client=1",
                  "https://game.example/a.php?is_client=1", true},
        ScopeCase{"https://game.example/a.php?is_client=1",
                  "https://game.example/a.php?is_client=0", false},
        ScopeCase{"https://game.example/a.php?is_client=1", "https://game.example/a.php", false},
        ScopeCase{"https://*.game.example/*", "https://s12.game.example/x", true},
        ScopeCase{"https://*.game.example/*", "https://game.example.evil.com/", false}));

TEST(ScopePattern, WidensOnlyTheUnwrittenComponents) {
  const base::Result<UrlPattern> scope = compile_scope_pattern("https://game.example/*");
  ASSERT_TRUE(scope.ok()) << scope.error().message;
  EXPECT_EQ(scope->protocol(), "https");
  EXPECT_EQ(scope->hostname(), "game.example");
  EXPECT_EQ(scope->port(), "");
  EXPECT_EQ(scope->pathname(), "/*");
  EXPECT_EQ(scope->search(), "*");
  EXPECT_EQ(scope->hash(), "*");

  const base::Result<UrlPattern> root = compile_scope_pattern("https://game.example/");
  ASSERT_TRUE(root.ok()) << root.error().message;
  EXPECT_EQ(root->pathname(), "*");

  // The plain constructor keeps the written "/" and the empty query.
  const base::Result<UrlPattern> plain = UrlPattern::compile("https://game.example/?");
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(plain->pathname(), "/");
  EXPECT_EQ(plain->search(), "");
}

TEST(ScopePattern, RejectsScopesWithoutAnOrigin) {
  for (const char* bad : {"/vlks/*", "game.example/*", "", "https://game.example/:a/:a"}) {
    const base::Result<UrlPattern> scope = compile_scope_pattern(bad);
    EXPECT_FALSE(scope.ok()) << bad;
    if (!scope.ok()) {
      EXPECT_FALSE(scope.error().message.empty());
    }
  }
}

}  // namespace
}  // namespace velkaris::urlpattern
