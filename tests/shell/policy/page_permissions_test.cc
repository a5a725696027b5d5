// What pages get from the web engine: the table's checks when it is compiled, and the decision
// by the requesting document's class and the page around it.

#include "shell/policy/page_permissions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "page_addresses.h"
#include "shell/policy/local_origin.h"
#include "test_app.h"

namespace velkaris::shell::testing {
namespace {

using bridge::kCustomSchemeLocalOrigin;
using bridge::kHttpLocalOrigin;

constexpr std::string_view kSitePattern = "https://play.example.com/*";
constexpr std::string_view kSitePage = "https://play.example.com/vlks/game.php?is_client=1";
constexpr std::string_view kLocalPage = "velkaris://localhost/index.html";
constexpr std::string_view kForeignPage = "https://evil.example/";

// Every kind decided, nothing granted.
std::vector<PagePermissionEntry> denying_table() {
  std::vector<PagePermissionEntry> table;
  for (std::size_t index = 0; index < kPagePermissionCount; ++index) {
    table.push_back({static_cast<PagePermission>(index), false, false});
  }
  return table;
}

// The camera for the site only, the microphone for local pages only, autoplay for both.
PagePermissionPolicy mixed_policy() {
  auto table = denying_table();
  table[static_cast<std::size_t>(PagePermission::kCamera)].site = true;
  table[static_cast<std::size_t>(PagePermission::kMicrophone)].local = true;
  table[static_cast<std::size_t>(PagePermission::kAutoplay)] = {PagePermission::kAutoplay, true,
                                                                true};
  auto policy = PagePermissionPolicy::compile(table, kSitePattern);
  EXPECT_TRUE(policy.ok()) << policy.error().message;
  return std::move(*policy);
}

bool allows(const PagePermissionPolicy& policy, PagePermission permission,
            std::string_view requesting_url, std::string_view top_level_url,
            const bridge::LocalOrigin& local_origin = kCustomSchemeLocalOrigin) {
  return policy.allows(PagePermissionRequest{permission, requesting_url, top_level_url},
                       local_origin);
}

TEST(PagePermissionTableTest, ATableMustDecideEveryKindOnceWithAPatternThatCompiles) {
  struct Case {
    const char* what;
    std::vector<PagePermissionEntry> table;
    std::string_view pattern;
    std::string message;
  };
  auto twice = denying_table();
  twice.push_back({PagePermission::kGeolocation, true, false});
  auto missing = denying_table();
  missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(PagePermission::kMidiSysex));
  auto unknown = denying_table();
  unknown.push_back({PagePermission::kUnknown, false, false});
  const std::vector<Case> cases = {
      {"a kind twice", twice, kSitePattern, "the page permission table decides geolocation twice"},
      {"a kind missing", missing, kSitePattern,
       "the page permission table does not decide midi-sysex"},
      {"a row for unknown requests", unknown, kSitePattern,
       "a page permission table cannot grant unknown: a request the engine does not name is "
       "always denied"},
      {"a pattern that does not compile", denying_table(), "https://play.example.com/(",
       "URL pattern \"https://play.example.com/(\" of the page permissions does not compile: "},
  };
  for (const Case& c : cases) {
    auto policy = PagePermissionPolicy::compile(c.table, c.pattern);
    ASSERT_FALSE(policy.ok()) << c.what;
    EXPECT_EQ(policy.error().message.substr(0, c.message.size()), c.message) << c.what;
  }
  EXPECT_TRUE(PagePermissionPolicy::compile(denying_table(), kSitePattern).ok());
}

TEST(PagePermissionTableTest, KindsHaveDistinctNames) {
  std::set<std::string_view> names;
  for (std::size_t index = 0; index <= kPagePermissionCount; ++index) {
    names.insert(page_permission_name(static_cast<PagePermission>(index)));
  }
  EXPECT_EQ(names.size(), kPagePermissionCount + 1);
}

TEST(PagePermissionDecisionTest, EachClassOfPageGetsItsOwnColumnAndOthersNothing) {
  const PagePermissionPolicy policy = mixed_policy();
  for (const std::string& page : kPermittedPages) {
    const bool local = page.starts_with("velkaris:");
    EXPECT_EQ(allows(policy, PagePermission::kCamera, page, page), !local) << page;
    EXPECT_EQ(allows(policy, PagePermission::kMicrophone, page, page), local) << page;
    EXPECT_TRUE(allows(policy, PagePermission::kAutoplay, page, page)) << page;
    EXPECT_FALSE(allows(policy, PagePermission::kGeolocation, page, page)) << page;
    EXPECT_FALSE(allows(policy, PagePermission::kUnknown, page, page)) << page;
  }
  for (const std::string& page : kRefusedPages) {
    for (PagePermission permission :
         {PagePermission::kCamera, PagePermission::kMicrophone, PagePermission::kAutoplay}) {
      EXPECT_FALSE(allows(policy, permission, page, page)) << page;
      // A frame of that address inside the game's own pages gets nothing either.
      EXPECT_FALSE(allows(policy, permission, page, kSitePage)) << page;
      EXPECT_FALSE(allows(policy, permission, page, kLocalPage)) << page;
    }
  }
}

TEST(PagePermissionDecisionTest, ThePageAroundTheRequestMustBeTheGamesToo) {
  const PagePermissionPolicy policy = mixed_policy();
  struct Case {
    std::string_view requesting;
    std::string_view top_level;
    bool camera;
    bool microphone;
  };
  const Case cases[] = {
      {kSitePage, kSitePage, true, false},
      // Origins, as an engine names a requesting frame by its security origin.
      {"https://play.example.com", kSitePage, true, false},
      {"velkaris://localhost", kLocalPage, false, true},
      // The game's own frames inside each other's pages keep their own column.
      {kLocalPage, kSitePage, false, true},
      {kSitePage, kLocalPage, true, false},
      // The game's frames inside another origin's page are that page's content.
      {kSitePage, kForeignPage, false, false},
      {kLocalPage, kForeignPage, false, false},
      // An engine that names no page names nobody.
      {kSitePage, "", false, false},
      {"", kSitePage, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allows(policy, PagePermission::kCamera, c.requesting, c.top_level), c.camera)
        << c.requesting << " in " << c.top_level;
    EXPECT_EQ(allows(policy, PagePermission::kMicrophone, c.requesting, c.top_level), c.microphone)
        << c.requesting << " in " << c.top_level;
  }
}

TEST(PagePermissionDecisionTest, TheLocalOriginIsTheBackendsOwn) {
  const PagePermissionPolicy policy = mixed_policy();
  constexpr std::string_view kHttpLocalPage = "http://velkaris.localhost/index.html";
  EXPECT_TRUE(allows(policy, PagePermission::kMicrophone, kHttpLocalPage, kHttpLocalPage,
                     kHttpLocalOrigin));
  EXPECT_FALSE(
      allows(policy, PagePermission::kMicrophone, kLocalPage, kLocalPage, kHttpLocalOrigin));
  EXPECT_FALSE(allows(policy, PagePermission::kMicrophone, kHttpLocalPage, kHttpLocalPage,
                      kCustomSchemeLocalOrigin));
}

TEST(NewWindowDecisionTest, OnlyAClickedWebAddressFromTheGamesPagesGoesToTheBrowser) {
  struct Case {
    const char* what;
    std::string_view target;
    std::string_view requesting;
    std::string_view top_level;
    bool gesture;
    bool to_browser;
  };
  const PagePermissionPolicy policy = mixed_policy();
  const Case cases[] = {
      {"a clicked link of the site", "https://forum.example/t/1", kSitePage, kSitePage, true, true},
      {"plain http from the site", "http://help.example/", kSitePage, kSitePage, true, true},
      {"a clicked link of a local page", "https://play.example.com/", kLocalPage, kLocalPage, true,
       true},
      {"a site frame in the site's page", "https://a.example/", kSitePage, kLocalPage, true, true},
      {"no gesture: a pop-up", "https://forum.example/", kSitePage, kSitePage, false, false},
      {"a foreign frame in the site's page", "https://a.example/", kForeignPage, kSitePage, true,
       false},
      {"the site framed by a foreign page", "https://a.example/", kSitePage, kForeignPage, true,
       false},
      {"a foreign page", "https://a.example/", kForeignPage, kForeignPage, true, false},
      {"file:", "file:///etc/passwd", kSitePage, kSitePage, true, false},
      {"javascript:", "javascript:alert(1)", kSitePage, kSitePage, true, false},
      {"data:", "data:text/html,hi", kSitePage, kSitePage, true, false},
      {"a custom scheme", "steam://run/1", kSitePage, kSitePage, true, false},
      {"the local origin", "velkaris://localhost/index.html", kSitePage, kSitePage, true, false},
      {"an address that does not parse", "https://", kSitePage, kSitePage, true, false},
      {"no address", "", kSitePage, kSitePage, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        policy.opens_in_browser(NewWindowRequest{c.target, c.requesting, c.top_level, c.gesture},
                                kCustomSchemeLocalOrigin),
        c.to_browser)
        << c.what;
  }
  // The same rule holds without a table: it is not a permission the table grants.
  EXPECT_TRUE(PagePermissionPolicy().opens_in_browser(
      NewWindowRequest{"https://a.example/", kLocalPage, kLocalPage, true},
      kCustomSchemeLocalOrigin));
}

TEST(PagePermissionDecisionTest, ADefaultPolicyDeniesEverything) {
  const PagePermissionPolicy policy;
  for (std::size_t index = 0; index <= kPagePermissionCount; ++index) {
    EXPECT_FALSE(allows(policy, static_cast<PagePermission>(index), kSitePage, kSitePage));
    EXPECT_FALSE(allows(policy, static_cast<PagePermission>(index), kLocalPage, kLocalPage));
  }
}

class PagePermissionWindowTest : public TestApp {};

TEST_F(PagePermissionWindowTest, WindowsDecideWithTheApplicationsPolicyOrDenyWithoutOne) {
  Context with_policy = test_context();
  with_policy.page_permissions = std::make_shared<const PagePermissionPolicy>(mixed_policy());
  App app = start(Builder(), std::move(with_policy));
  platform.load_page("main", kSitePage);
  EXPECT_TRUE(platform.request_permission("main", PagePermission::kCamera, kSitePage));
  EXPECT_FALSE(platform.request_permission("main", PagePermission::kCamera, kForeignPage));
  platform.load_page("main", kForeignPage);
  EXPECT_FALSE(platform.request_permission("main", PagePermission::kCamera, kSitePage));
}

TEST_F(PagePermissionWindowTest, WithoutAPolicyEveryRequestIsDenied) {
  App app = start(Builder());
  platform.load_page("main", kSitePage);
  EXPECT_FALSE(platform.request_permission("main", PagePermission::kAutoplay, kSitePage));
}

}  // namespace
}  // namespace velkaris::shell::testing
