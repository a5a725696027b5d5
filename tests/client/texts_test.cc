// The fixed texts, byte for byte: their lengths catch a lost space, a full-width character where
// an ASCII one belongs, or the other way round.

#include <gtest/gtest.h>

#include "client/page_load.h"
#include "client/tray.h"
#include "client/window_event.h"

namespace velkaris::client {
namespace {

TEST(TextsTest, HaveTheirExactByteLengths) {
  EXPECT_EQ(kContextMenuScript.size(), 77u);
  EXPECT_EQ(kHelpText.size(), 94u);
  EXPECT_EQ(kCloseDialogText.size(), 28u);
  EXPECT_EQ(kClientMarker.size(), 11u);
  EXPECT_EQ(kReloadScript.size(), 25u);
  EXPECT_EQ(kLoginPagePath.size(), 16u);
  for (const TrayItem& item :
       {kOfficialWebsiteItem, kContactUsItem, kFullScreenItem, kMuteItem, kHelpItem}) {
    EXPECT_EQ(item.label.size(), 12u) << item.id;
  }
  EXPECT_EQ(kRefreshItem.label.size(), 6u);
  EXPECT_EQ(kQuitItem.label.size(), 6u);
}

}  // namespace
}  // namespace velkaris::client
