// The game's page permissions, per kind and per page, through the assembled client: what the
// game site's pages, the local pages and every other page or frame get from the engine.

#include "client/page_permission_table.h"

#include <string>

#include "client/site.h"
#include "client_test.h"

namespace velkaris::client::test {
namespace {

using shell::PagePermission;

// What the game grants, kind by kind; every kind the shell knows is listed.
struct Expected {
  PagePermission permission;
  bool site;
  bool local;
};
constexpr Expected kExpected[] = {
    {PagePermission::kPointerLock, true, false},
    {PagePermission::kAutoplay, true, true},
    {PagePermission::kCamera, false, false},
    {PagePermission::kMicrophone, false, false},
    {PagePermission::kScreenCapture, false, false},
    {PagePermission::kGeolocation, false, false},
    {PagePermission::kNotifications, false, false},
    {PagePermission::kClipboardRead, false, false},
    {PagePermission::kDeviceInfo, false, false},
    {PagePermission::kStorageAccess, false, false},
    {PagePermission::kPersistentStorage, false, false},
    {PagePermission::kMediaKeySystem, false, false},
    {PagePermission::kMidiSysex, false, false},
    {PagePermission::kSensors, false, false},
    {PagePermission::kFileAccess, false, false},
    {PagePermission::kLocalFonts, false, false},
    {PagePermission::kAutomaticDownloads, false, false},
    {PagePermission::kWindowManagement, false, false},
    {PagePermission::kUnknown, false, false},
};
static_assert(std::size(kExpected) == shell::kPagePermissionCount + 1);

constexpr std::string_view kLocalPage = "velkaris://localhost/index.html";
constexpr std::string_view kForeignFrame = "https://ads.example/banner.html";

TEST_F(ClientTest, TheGameSiteGetsPointerLockAndAutoplayAndLocalPagesAutoplayOnly) {
  start();
  const std::string site = site_page("is_client=1&domain=s12");
  for (const Expected& expected : kExpected) {
    const std::string_view name = shell::page_permission_name(expected.permission);
    platform.load_page("main", site);
    EXPECT_EQ(platform.request_permission("main", expected.permission, site), expected.site)
        << name << " for the game page";
    EXPECT_EQ(platform.request_permission("main", expected.permission, site::kOrigin),
              expected.site)
        << name << " for the game origin";
    EXPECT_FALSE(platform.request_permission("main", expected.permission, kForeignFrame))
        << name << " for a foreign frame in the game page";
    platform.load_page("main", kLocalPage);
    EXPECT_EQ(platform.request_permission("main", expected.permission, kLocalPage), expected.local)
        << name << " for the local page";
    platform.load_page("main", kForeignFrame);
    EXPECT_FALSE(platform.request_permission("main", expected.permission, kForeignFrame))
        << name << " for a foreign page";
    EXPECT_FALSE(platform.request_permission("main", expected.permission, site))
        << name << " for a game frame inside a foreign page";
  }
}

}  // namespace
}  // namespace velkaris::client::test
