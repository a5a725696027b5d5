#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The headless platform runs tasks on worker threads: a forked child must not inherit them
  // half-way, so each death test re-runs the program instead of forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
