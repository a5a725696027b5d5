/*
 * Checks the waits between repeated load attempts and the page shown when a load fails.
 * RetryBackoff hands out growing waits until it is reset. The page is built from the configured
 * texts and the kind of failure alone, and the tests search its HTML for what must and must not be
 * there.
 */
#include "shell/support/load_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_app.h"

namespace velkaris::shell {
namespace {

TEST(RetryBackoffTest, DoublesFromTwoSecondsUpToAMinuteAndStartsOverOnceAPageLoads) {
  RetryBackoff backoff;
  std::vector<long> waits;
  // Each call returns the current wait and moves on to the next. After 32 the doubled value would
  // be 64, so it is held at 60 from then on.
  for (int i = 0; i < 8; ++i) waits.push_back(backoff.next().count());
  EXPECT_EQ(waits, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
  backoff.reset();
  EXPECT_EQ(backoff.next().count(), 2);
}

TEST(LoadFailurePageTest, EachFailureSaysWhatHappenedAndOffersAReloadOfTheFailedPage) {
  const Texts texts = testing::test_texts();
  struct Case {
    LoadFailure failure;
    const char* title;
    const char* text;
    // Serves two checks: whether the page says it is trying again, and whether retried_by_itself()
    // agrees. The two must match, or the page would announce a retry that never comes.
    bool retried;
  };
  for (const Case& c : {Case{LoadFailure::kNoConnection, "offline", "no network", true},
                        Case{LoadFailure::kNoAnswer, "no answer", "the site is down", true},
                        Case{LoadFailure::kNotSecure, "not secure", "a bad certificate", false},
                        Case{LoadFailure::kFailed, "failed", "the page did not load", true}}) {
    const std::string page = load_failure_page_html(texts, c.failure);
    const std::string name(load_failure_name(c.failure));
    EXPECT_NE(page.find(std::string("<h1>") + c.title + "</h1>"), std::string::npos) << name;
    EXPECT_NE(page.find(std::string("<p>") + c.text + "</p>"), std::string::npos) << name;
    // The page is the same for every address: its button reloads, which the view turns into a
    // load of the address that failed.
    EXPECT_NE(page.find("onclick=\"location.reload()\">重新加载</button>"), std::string::npos)
        << name;
    EXPECT_EQ(page.find("location.replace"), std::string::npos) << name;
    // The reload is all it offers: never a way on to a site whose certificate failed.
    EXPECT_EQ(page.find("<button"), page.rfind("<button")) << name;
    EXPECT_EQ(page.find("<a "), std::string::npos) << name;
    EXPECT_EQ(page.find("trying again") != std::string::npos, c.retried) << name;
    EXPECT_EQ(retried_by_itself(c.failure), c.retried) << name;
  }
}

TEST(LoadFailurePageTest, TheWordsAreText) {
  Texts texts = testing::test_texts();
  // The first string becomes the heading and the second the paragraph; both hold characters that
  // HTML would otherwise read as markup.
  texts.load_failure.no_answer = {"<b>服务器</b>", "a & \"b\""};
  const std::string page = load_failure_page_html(texts, LoadFailure::kNoAnswer);
  EXPECT_NE(page.find("<h1>&lt;b&gt;服务器&lt;/b&gt;</h1><p>a &amp; &quot;b&quot;</p>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
}

}  // namespace
}  // namespace velkaris::shell
