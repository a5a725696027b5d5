// The access check: who may call which service operation, with the game's table as the data.

#include <set>
#include <string>
#include <vector>

#include "bridge_test_app.h"
#include "page_addresses.h"
#include "shell/bridge/operations.h"
#include "shell/policy/glob.h"
#include "shell/policy/local_origin.h"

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
  // Labels are compared whole and with case. "ma?n" shows that wildcards work only in a grant's
  // pattern: as the label of a calling window, the question mark is plain text.
  for (const char* window : {"main2", "Main", "", "settings", "ma?n"}) {
    EXPECT_FALSE(allowed(*set, "window|title", "https://play.example.com/", window)) << window;
    EXPECT_FALSE(allowed(*set, "window|title", "velkaris://localhost/", window)) << window;
  }
}

TEST(AccessCheckTest, UnlistedOperationsAreRefusedEverywhereAndCommandsSkipTheCheck) {
  const auto set = site_permissions();
  // The last five names are near misses of a permitted one (trailing space, capital letter, an
  // empty half, a doubled bar). They fail if the lookup ever trims, folds case or matches by
  // prefix.
  for (const char* operation :
       {"window|set_fullscreen", "window|close", "fs|read_file", "fs|write_file", "fs|remove",
        "shell|execute", "window|title ", "Window|title", "window|", "|title", "window||title"}) {
    for (const char* page : {"velkaris://localhost/", "https://play.example.com/"}) {
      EXPECT_FALSE(allowed(*set, operation, page)) << operation << " from " << page;
    }
  }
  // A name without a bar is an application command, so the check lets it through even from a page
  // that has no grants. The empty name falls under the same rule.
  for (const char* command : {"greet", "anything", ""}) {
    EXPECT_TRUE(allowed(*set, command, "https://evil.example/")) << command;
  }
}

TEST(AccessCheckTest, AnAllowedCallReportsItsMatchingGrant) {
  const auto set = site_permissions();
  const auto site =
      set->check(CallSite{"window|title", "main", "main", "https://play.example.com/"},
                 kCustomSchemeLocalOrigin);
  // Exactly one grant may match: the site page must not also pick up the local grant for the same
  // operation, nor the local page the remote one. The assertion also guards the index below.
  ASSERT_EQ(site.grants.size(), 1u);
  EXPECT_EQ(site.grants[0]->page, PageKind::kRemote);
  const auto local = set->check(CallSite{"window|title", "main", "main", "velkaris://localhost/"},
                                kCustomSchemeLocalOrigin);
  ASSERT_EQ(local.grants.size(), 1u);
  EXPECT_EQ(local.grants[0]->page, PageKind::kLocal);
}

TEST(AccessCheckTest, ADeniedGrantWinsAndWebViewPatternsAlsoMatch) {
  bridge::PermissionSpec spec;
  // The two lists are window patterns, then webview patterns. An empty window list matches no
  // window, so "w" with webview "other" is refused while "w" with "view-1" passes.
  bridge::GrantSpec by_webview{PageKind::kLocal, "", {}, {"view-*"}};
  spec.allowed["window|title"] = {by_webview};
  spec.allowed["window|set_title"] = {by_webview};
  // This operation is now both allowed for "view-*" and denied for window "*". A call from "w" and
  // "view-1" matches both entries, and the denial decides.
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
  // The host starts with the local host's name but continues, so comparing the address by prefix
  // would wrongly accept it.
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
  // Labels are globs, so an unclosed character class must fail the whole compile too, not just a
  // bad address pattern.
  spec.allowed["window|title"] = {bridge::GrantSpec{PageKind::kLocal, "", {"main["}, {}}};
  EXPECT_FALSE(bridge::PermissionSet::compile(spec).ok());
}

TEST(GlobTest, MatchesLabelsAsWritten) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // In "m*i*n" the first star takes "a" and the second takes nothing. "m?in" fails on "min"
  // because the question mark uses up the "i". In "[]]" a bracket placed first is a member of the
  // class.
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
  // The row with five stars has no "b" to find, so a matcher that retries every split of the text
  // would do a great deal of work before giving up.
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
