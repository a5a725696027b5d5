// VELKARIS_TRY: a failed step ends the function with that step's error; a successful one hands
// over its value and the function goes on.
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velkaris::base {
namespace {

Result<void> step(std::vector<std::string>& ran, std::string name, bool ok) {
  ran.push_back(name);
  if (!ok) return make_error(name + " failed");
  return success();
}

Result<int> count_of(bool ok) {
  if (!ok) return make_error("no count");
  return 3;
}

// Result<void> steps and a Result<int> step, in a function whose own result is of a third kind.
Result<std::string> run_steps(std::vector<std::string>& ran, bool first, bool second, bool count) {
  VELKARIS_TRY(step(ran, "first", first));
  const int n = VELKARIS_TRY(count_of(count));
  VELKARIS_TRY(step(ran, "second", second));
  return std::string(static_cast<std::size_t>(n), 'x');
}

TEST(Try, StopsAtTheFirstFailedStepWithItsError) {
  struct Case {
    bool first, second, count;
    std::vector<std::string> ran;
    std::string error;  // empty: the function ran to its end
  };
  const Case cases[] = {
      {true, true, true, {"first", "second"}, ""},
      {false, true, true, {"first"}, "first failed"},
      {true, true, false, {"first"}, "no count"},
      {true, false, true, {"first", "second"}, "second failed"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> ran;
    const Result<std::string> result = run_steps(ran, c.first, c.second, c.count);
    EXPECT_EQ(ran, c.ran);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error().message;
      EXPECT_EQ(*result, "xxx");
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, c.error);
    }
  }
}

// The value is moved out, never copied, and the expression runs exactly once.
TEST(Try, HandsOverAMoveOnlyValueAfterOneEvaluation) {
  int calls = 0;
  auto make = [&calls]() -> Result<std::unique_ptr<int>> {
    ++calls;
    return std::make_unique<int>(7);
  };
  auto use = [&make]() -> Result<int> {
    std::unique_ptr<int> p = VELKARIS_TRY(make());
    return *p + 1;
  };
  const Result<int> result = use();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 8);
  EXPECT_EQ(calls, 1);
}

TEST(Try, PassesOnTheErrorOfAnExistingResultWithoutTouchingIt) {
  const Result<std::string> failed = make_error("kept");
  auto use = [&failed]() -> Result<void> {
    VELKARIS_TRY(failed);
    return success();
  };
  EXPECT_EQ(use().error().message, "kept");
  EXPECT_EQ(failed.error().message, "kept");
}

}  // namespace
}  // namespace velkaris::base
