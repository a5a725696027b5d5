// The start-up hook: the game window is centred on its monitor, then shown, then the tray built.

#include <ostream>
#include <string>
#include <vector>

#include "client_test.h"

namespace velkaris::client::test {
namespace {

struct CentringCase {
  std::string name;
  shell::Monitor monitor;
  shell::PhysicalSize frame;  // added to the 600x430 login size
  shell::PhysicalPosition expected;
  friend void PrintTo(const CentringCase& c, std::ostream* os) { *os << c.name; }
};

class CentringTest : public ClientTest, public ::testing::WithParamInterface<CentringCase> {};

TEST_P(CentringTest, CentresTheLoginWindowOnItsMonitorBeforeShowingIt) {
  platform.set_monitor(GetParam().monitor);
  platform.set_frame(GetParam().frame);
  start();

  EXPECT_EQ(game().position, GetParam().expected);
  EXPECT_TRUE(game().visible);

  // Moved while still hidden, so the player never sees it jump.
  const auto calls = platform.calls();
  const auto position = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.starts_with("window.set_position");
  });
  const auto show = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.starts_with("window.show");
  });
  ASSERT_NE(position, calls.end());
  ASSERT_NE(show, calls.end());
  EXPECT_LT(position, show);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, CentringTest,
    ::testing::Values(
        // 616x469 outer: 960 - 308, 540 - 234 (469 halves to 234).
        CentringCase{"Primary", {"primary", {0, 0}, {1920, 1080}, 1.0}, {16, 39}, {652, 306}},
        CentringCase{
            "LeftOfPrimary", {"left", {-1280, 0}, {1280, 1024}, 1.0}, {16, 39}, {-948, 278}},
        // 1616x1469 on 800x600: overhangs evenly, 808 and 734 before the centre.
        CentringCase{
            "LargerThanMonitor", {"small", {0, 0}, {800, 600}, 1.0}, {1016, 1039}, {-408, -434}},
        CentringCase{"OddMonitor",
                     {"odd", {100, -50}, {1025, 769}, 1.0},
                     {17, 40},
                     {100 + 512 - 308, -50 + 384 - 235}}),
    [](const auto& info) { return info.param.name; });

class CentringFailureTest : public ClientTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CentringFailureTest, IsDroppedAndTheWindowStillShownWithTheTray) {
  platform.fail(GetParam());
  start();

  EXPECT_TRUE(game().visible);
  EXPECT_EQ(game().position, (shell::PhysicalPosition{0, 0}));  // where the platform put it
  EXPECT_TRUE(platform.tray().has_value());
  EXPECT_EQ(platform.stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Operations, CentringFailureTest,
                         ::testing::Values("window.current_monitor", "window.outer_size",
                                           "window.set_position"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST_F(ClientTest, SetupSkipsTheMoveWhenTheMonitorCannotBeRead) {
  platform.fail("window.current_monitor");
  start();
  for (const auto& call : platform.calls()) {
    EXPECT_FALSE(call.starts_with("window.outer_size")) << call;
    EXPECT_FALSE(call.starts_with("window.set_position")) << call;
  }
}

TEST_F(ClientTest, SetupDropsAFailedShowAndStillBuildsTheTray) {
  platform.fail("window.show");
  start();
  EXPECT_FALSE(game().visible);
  EXPECT_EQ(game().position, (shell::PhysicalPosition{652, 306}));
  ASSERT_TRUE(platform.tray().has_value());
  EXPECT_EQ(platform.tray()->menu.size(), 7u);
}

TEST_F(ClientTest, SetupLeavesTheLoginWindowSmallAndFixed) {
  start();
  EXPECT_EQ(game().outer_size, (shell::PhysicalSize{616, 469}));
  EXPECT_FALSE(game().resizable);
  EXPECT_FALSE(game().maximizable);
  EXPECT_FALSE(game().maximized);
  EXPECT_EQ(game().title, "Velkaris");
}

}  // namespace
}  // namespace velkaris::client::test
