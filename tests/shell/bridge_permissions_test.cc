// The access check: who may call which service operation, with the game's table as the data.

#include <set>
#include <string>
#include <vector>

#include "bridge_test_app.h"
#include "shell/bridge/glob.h"
#include "shell/bridge/local_origin.h"
#include "shell/bridge/operations.h"

namespace velkaris::shell::testing {
namespace {

using bridge::CallSite;
using bridge::kCustomSchemeLocalOrigin;
using bridge::PageKind;
using client::kPermissionTable;

bool allowed(const bridge::PermissionSet& set, std::string_view operation, std::string_view url,
             std::string_view window = "main") {
  return set.check(CallSite{operation, window, window, url}, kCustomSchemeLocalOrigin).allowed;
}

// Pages that are the game site's own or the application's own.
const std::vector<std::string> kPermittedPages = {
    "velkaris://localhost/index.html",
    "velkaris://localhost/",
    "velkaris://localhost/assets/corvane.svg?x=1#top",
    "https://play.example.com/vlks/client/login.php",
    "https://play.example.com/vlks/client/login.php?is_client=1",
    "https://play.example.com/vlks/game.php?is_client=1&domain=s12#lobby",
    "https://play.example.com/",
    "https://play.example.com",
    "https://PLAY.example.com:443/a/b/c",
    "https://play.example.com/deep/path/to/a/page.html?q=1",
};

// Pages that must get nothing.
const std::vector<std::string> kRefusedPages = {
    "https://www.example.com/",                           // another host of the domain
    "https://example.com/",                               // the bare domain
    "https://cdn.play.example.com/",                      // a subdomain of the site
    "http://play.example.com/vlks/client/login.php",      // another scheme
    "wss://play.example.com/",                            // another scheme
    "https://play.example.com:8443/",                     // another port
    "https://play.example.com.evil.com/",                 // look-alike host
    "https://playexample.com/",                           // look-alike host
    "https://play.example.com@evil.example/",             // userinfo trick
    "https://play.example.com:443@evil.example/",         // userinfo trick with a port
    "https://evil.example/https://play.example.com/",     // the site in the path
    "https://evil.example/?u=https://play.example.com/",  // the site in the query
    "velkaris://localhost.evil.com/index.html",           // look-alike local host
    "velkaris://velkaris.localhost/",                     // another local-looking host
    "https://evil.com/velkaris://localhost/index.html",   // the local origin in the path
    "velkaris://localhost:8080/index.html",               // the local origin with a port
    "velkaris://player@localhost/index.html",             // the local origin with userinfo
    "http://localhost/index.html",                        // another scheme on localhost
    "http://velkaris.localhost/index.html",               // the other engines' local origin
    "file:///home/player/game.html",                      // file-system names
    "file://play.example.com/vlks/game.php",              // file URL naming the site
    "/vlks/game.php",                                     // not a URL at all
    "about:blank",
    "about:srcdoc",
    "data:text/html,<script>1</script>",
    "blob:https://play.example.com/0b7c1d2e-1111-2222-3333-444455556666",
    "javascript:alert(1)",
    "",
};

TEST(AccessCheckTest, EveryPermittedOperationIsOpenToLocalAndSitePagesInTheGameWindow) {
  const auto set = site_permissions();
  for (const auto& entry : kPermissionTable) {
    for (const std::string& page : kPermittedPages) {
      EXPECT_TRUE(allowed(*set, entry.operation, page)) << entry.operation << " from " << page;
    }
  }
}

TEST(AccessCheckTest, EveryPermittedOperationIsRefusedToOtherPages) {
  const auto set = site_permissions();
  for (const auto& entry : kPermissionTable) {
    for (const std::string& page : kRefusedPages) {
      EXPECT_FALSE(allowed(*set, entry.operation, page)) << entry.operation << " from " << page;
    }
  }
}

TEST(AccessCheckTest, OtherWindowsGetNothingEvenForPermittedPages) {
  const auto set = site_permissions();
  for (const char* window : {"main2", "Main", "", "settings", "ma?n"}) {
    EXPECT_FALSE(allowed(*set, "window|title", "https://play.example.com/", window)) << window;
    EXPECT_FALSE(allowed(*set, "window|title", "velkaris://localhost/", window)) << window;
  }
}

TEST(AccessCheckTest, UnlistedOperationsAreRefusedEverywhereAndCommandsSkipTheCheck) {
  const auto set = site_permissions();
  for (const char* operation :
       {"window|set_fullscreen", "window|close", "fs|read_file", "fs|write_file", "fs|remove",
        "shell|execute", "window|title ", "Window|title", "window|", "|title", "window||title"}) {
    for (const char* page : {"velkaris://localhost/", "https://play.example.com/"}) {
      EXPECT_FALSE(allowed(*set, operation, page)) << operation << " from " << page;
    }
  }
  for (const char* command : {"greet", "anything", ""}) {
    EXPECT_TRUE(allowed(*set, command, "https://evil.example/")) << command;
  }
}

TEST(AccessCheckTest, AnAllowedCallReportsItsMatchingGrant) {
  const auto set = site_permissions();
  const auto site =
      set->check(CallSite{"window|title", "main", "main", "https://play.example.com/"},
                 kCustomSchemeLocalOrigin);
  ASSERT_EQ(site.grants.size(), 1u);
  EXPECT_EQ(site.grants[0]->page, PageKind::kRemote);
  const auto local = set->check(CallSite{"window|title", "main", "main", "velkaris://localhost/"},
                                kCustomSchemeLocalOrigin);
  ASSERT_EQ(local.grants.size(), 1u);
  EXPECT_EQ(local.grants[0]->page, PageKind::kLocal);
}

TEST(AccessCheckTest, ADeniedGrantWinsAndWebViewPatternsAlsoMatch) {
  bridge::PermissionSpec spec;
  bridge::GrantSpec by_webview{PageKind::kLocal, "", {}, {"view-*"}};
  spec.allowed["window|title"] = {by_webview};
  spec.allowed["window|set_title"] = {by_webview};
  spec.denied["window|set_title"] = {bridge::GrantSpec{PageKind::kLocal, "", {"*"}, {}}};
  auto set = bridge::PermissionSet::compile(spec);
  ASSERT_TRUE(set.ok()) << set.error().message;
  const std::string_view local = "velkaris://localhost/";
  EXPECT_TRUE(
      set->check(CallSite{"window|title", "w", "view-1", local}, kCustomSchemeLocalOrigin).allowed);
  EXPECT_FALSE(
      set->check(CallSite{"window|title", "w", "other", local}, kCustomSchemeLocalOrigin).allowed);
  EXPECT_FALSE(
      set->check(CallSite{"window|set_title", "w", "view-1", local}, kCustomSchemeLocalOrigin)
          .allowed);
}

TEST(AccessCheckTest, TheHttpLocalOriginCountsAsLocalOnlyOnEnginesThatUseIt) {
  const auto set = site_permissions();
  const CallSite site{"window|title", "main", "main", "http://velkaris.localhost/index.html"};
  EXPECT_TRUE(set->check(site, bridge::kHttpLocalOrigin).allowed);
  EXPECT_FALSE(set->check(site, kCustomSchemeLocalOrigin).allowed);
  const CallSite look_alike{"window|title", "main", "main",
                            "http://velkaris.localhost.evil.com/index.html"};
  EXPECT_FALSE(set->check(look_alike, bridge::kHttpLocalOrigin).allowed);
}

TEST(PermissionCompileTest, APatternThatDoesNotCompileIsAnErrorNamingIt) {
  for (const char* pattern : {"https://play.example.com/(", "not a pattern", "https://[::1"}) {
    auto set = bridge::PermissionSet::compile(bridge::permission_spec(kPermissionTable, pattern));
    ASSERT_FALSE(set.ok()) << pattern;
    EXPECT_NE(set.error().message.find(pattern), std::string::npos) << set.error().message;
  }
  bridge::PermissionSpec spec;
  spec.allowed["window|title"] = {bridge::GrantSpec{PageKind::kLocal, "", {"main["}, {}}};
  EXPECT_FALSE(bridge::PermissionSet::compile(spec).ok());
}

TEST(GlobTest, MatchesLabelsAsWritten) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "anything", true},
      {"ma*", "main", true},
      {"*n", "main", true},
      {"m*i*n", "main", true},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"[mn]ain", "nain", true},
      {"[!m]ain", "main", false},
      {"[a-c]x", "bx", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"[]]", "]", true},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) {
    auto glob = bridge::Glob::compile(c.pattern);
    ASSERT_TRUE(glob.ok()) << c.pattern;
    EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
  for (const char* bad : {"[abc", "abc\\", "[z-a]"}) {
    EXPECT_FALSE(bridge::Glob::compile(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace velkaris::shell::testing
