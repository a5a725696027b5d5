#include "shell/crash_recovery.h"

#include <gtest/gtest.h>

namespace velkaris::shell {
namespace {

using Action = CrashRecovery::Action;
using std::chrono::seconds;

TEST(CrashRecoveryTest, ReloadsUntilTheThirdCrashWithinAMinute) {
  CrashRecovery recovery;
  const auto start = CrashRecovery::Clock::time_point{} + seconds(1000);
  struct Step {
    int at;  // seconds after the start
    Action expected;
  };
  // Two crashes, a quiet minute, two more, then a third and a fourth within the minute of those;
  // once the minute has passed quietly the page is reloaded again.
  for (const Step& step :
       {Step{0, Action::kReload}, Step{30, Action::kReload}, Step{95, Action::kReload},
        Step{100, Action::kReload}, Step{154, Action::kShowMessage},
        Step{158, Action::kShowMessage}, Step{230, Action::kReload}}) {
    EXPECT_EQ(recovery.on_crash(start + seconds(step.at)), step.expected) << "at " << step.at;
  }
}

TEST(CrashRecoveryTest, TheMessagePageOffersAReloadOfThePageItStandsFor) {
  const std::string_view page = crash_page_html();
  EXPECT_NE(page.find("重新加载"), std::string_view::npos);
  EXPECT_NE(page.find("location.reload()"), std::string_view::npos);
}

}  // namespace
}  // namespace velkaris::shell
