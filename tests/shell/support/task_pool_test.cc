#include "shell/support/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace velkaris::shell {
namespace {

TEST(TaskPoolTest, BlockedTasksDoNotHoldBackNewOnes) {
  // Each task waits until all have started, as help dialogs open side by side do.
  constexpr int kTasks = 4;
  std::latch all_started(kTasks);
  std::atomic<int> finished = 0;
  {
    TaskPool pool;
    for (int i = 0; i < kTasks; ++i) {
      pool.spawn([&] {
        all_started.arrive_and_wait();
        ++finished;
      });
    }
  }
  EXPECT_EQ(finished, kTasks);
}

TEST(TaskPoolTest, IdleWorkersTakeLaterTasksAndQueuedTasksFinishBeforeTheEnd) {
  std::atomic<int> finished = 0;
  {
    TaskPool pool;
    for (int round = 0; round < 50; ++round) pool.spawn([&] { ++finished; });
  }
  EXPECT_EQ(finished, 50);
}

}  // namespace
}  // namespace velkaris::shell
