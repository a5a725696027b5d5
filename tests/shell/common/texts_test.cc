// Filling in the placeholders of the words the application gives the shell.
#include "shell/common/texts.h"

#include <gtest/gtest.h>

namespace velkaris::shell {
namespace {

TEST(FillTextTest, ReplacesEachNamedPlaceholderOnceAndNothingElse) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : {
           Case{"无法使用 {folder}：{reason}", "无法使用 /home/玩家/{reason}：满了 {folder}"},
           Case{"{folder} and {folder}", "/home/玩家/{reason} and /home/玩家/{reason}"},
           Case{"no placeholder", "no placeholder"},
           Case{"", ""},
           Case{"{version} is not given", "{version} is not given"},
           Case{"{{folder}}", "{/home/玩家/{reason}}"},
           Case{"an open {folder", "an open {folder"},
           Case{"{reason}", "满了 {folder}"},
       }) {
    // The values hold placeholders themselves: they are put in as they are.
    EXPECT_EQ(fill_text(c.text, {{"folder", "/home/玩家/{reason}"}, {"reason", "满了 {folder}"}}),
              c.expected)
        << c.text;
  }
}

}  // namespace
}  // namespace velkaris::shell
