/*
 * Checks when a crashed or hung page is reloaded, and what the message page shown after repeated
 * crashes contains. Both policies take the current time as an argument, so the tests pass made-up
 * times and never wait. Each policy object remembers earlier reports, so the order of calls
 * matters and every scenario begins with a new object. The page is built from the configured texts
 * and an optional address: the texts land in HTML and the address in a script string, so the two
 * are escaped differently.
 */
#include "shell/support/crash_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_app.h"

namespace velkaris::shell {
namespace {

using Action = CrashRecovery::Action;
using std::chrono::seconds;

TEST(CrashRecoveryTest, ReloadsUntilTheThirdCrashWithinAMinute) {
  CrashRecovery recovery;
  // Starting 1000 s past the epoch keeps every report apart from the value of a
  // default-constructed time_point.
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
    // A crash counts together with those less than a minute before it. At 95 the crash at 30 is 65
    // s old, so the page reloads; at 154 those at 95 and 100 are 59 s and 54 s old, which makes
    // three. At 230 even the one at 158 is 72 s old, so counting starts again.
    EXPECT_EQ(recovery.on_crash(start + seconds(step.at)), step.expected) << "at " << step.at;
  }
}

TEST(CrashRecoveryTest, TheMessagePageOffersAReloadOfThePageItStandsFor) {
  const std::string page = crash_page_html(testing::test_texts());
  EXPECT_NE(page.find("重新加载"), std::string::npos);
  EXPECT_NE(page.find("location.reload()"), std::string::npos);
}

TEST(CrashRecoveryTest, AMessagePageElsewhereLeadsBackToThePageAddress) {
  const std::string page = crash_page_html(
      testing::test_texts(), "https://play.velkaris.com/vlks/game.php?is_client=1&domain=s12");
  EXPECT_NE(page.find("重新加载"), std::string::npos);
  EXPECT_NE(page.find("location.replace(\"https://play.velkaris.com/vlks/game.php?is_client=1"
                      "\\u0026domain=s12\")"),
            std::string::npos)
      << page;
  // With an address the page must not reload, since it is not standing at the address it replaces.
  EXPECT_EQ(page.find("location.reload()"), std::string::npos);
}

TEST(CrashRecoveryTest, AnAddressCannotBreakOutOfTheMessagePageScript) {
  // Nothing an address holds ends the string or the script element early.
  const std::string page =
      crash_page_html(testing::test_texts(), "x\"</script><script>alert(1)//\\\n\u2028");
  const std::size_t script = page.find("<script>");
  ASSERT_NE(script, std::string::npos);
  // The first and the last closing tag are the same one, so the tag inside the address did not
  // survive as markup.
  EXPECT_EQ(page.find("</script>"), page.rfind("</script>")) << page;
  EXPECT_NE(page.find("x\\\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)//\\\\\\u000a"
                      "\\u2028\")"),
            std::string::npos)
      << page;
}

TEST(CrashRecoveryTest, TheMessagePageSaysWhatItIsGivenAsText) {
  Texts texts = testing::test_texts();
  texts.crash_page_message = "页面 <b>停了</b> & \"没有\"";
  texts.crash_page_reload_button = "<再试>";
  // Both forms of the page are checked, as each has to escape the texts.
  for (const std::string& page : {crash_page_html(texts), crash_page_html(texts, "https://a/")}) {
    EXPECT_NE(page.find("<p>页面 &lt;b&gt;停了&lt;/b&gt; &amp; &quot;没有&quot;</p>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(">&lt;再试&gt;</button>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  }
}

TEST(HangWatchTest, ReloadsOnlyARendererHungForTheWholeGracePeriod) {
  using Hang = HangWatch::Action;
  struct Case {
    const char* name;
    // Runs parallel to expected: report i must give action i, so both lists need the same length.
    std::vector<int> reports;  // seconds after the start
    std::vector<Hang> expected;
  };
  const Case cases[] = {
      {"one report: a busy moment", {0}, {Hang::kWait}},
      {"reported every 5 s for 15 s",
       {0, 5, 10, 15},
       {Hang::kWait, Hang::kWait, Hang::kWait, Hang::kReload}},
      {"answering in between starts the grace period again",
       {0, 5, 20, 25, 30, 35},
       {Hang::kWait, Hang::kWait, Hang::kWait, Hang::kWait, Hang::kWait, Hang::kReload}},
      {"still hung after a reload: a new grace period from the next report",
       {0, 5, 10, 15, 20, 25, 30, 35},
       {Hang::kWait, Hang::kWait, Hang::kWait, Hang::kReload, Hang::kWait, Hang::kWait, Hang::kWait,
        Hang::kReload}},
  };
  const auto start = HangWatch::Clock::time_point{} + seconds(1000);
  for (const Case& c : cases) {
    // A new watch for each case, or the reports of one case would count towards the next.
    HangWatch watch;
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
      EXPECT_EQ(watch.on_unresponsive(start + seconds(c.reports[i])), c.expected[i])
          << c.name << ", report at " << c.reports[i];
    }
  }
}

TEST(HangWatchTest, ANewDocumentEndsTheHang) {
  HangWatch watch;
  const auto start = HangWatch::Clock::time_point{} + seconds(1000);
  EXPECT_EQ(watch.on_unresponsive(start), HangWatch::Action::kWait);
  EXPECT_EQ(watch.on_unresponsive(start + seconds(8)), HangWatch::Action::kWait);
  watch.reset();
  // This report comes 16 s after the first, past the 15 s that bring a reload in the table above.
  // After reset() it counts as the first of a new hang.
  EXPECT_EQ(watch.on_unresponsive(start + seconds(16)), HangWatch::Action::kWait);
}

}  // namespace
}  // namespace velkaris::shell
