#include "shell/support/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace velkaris::shell {
namespace {

// Opens once `count` threads have arrived; each waits for it. (Not std::latch: the Windows
// build's std::latch, on libstdc++ 12's atomic wait for mingw-w64, now and then leaves one
// waiter asleep after the last arrival, under Wine about once in ten thousand runs of the test
// below, which then never ends.)
class Gate {
 public:
  explicit Gate(int count) : remaining_(count) {}
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (--remaining_ == 0) opened_.notify_all();
    opened_.wait(lock, [this] { return remaining_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  int remaining_;
};

TEST(TaskPoolTest, BlockedTasksDoNotHoldBackNewOnes) {
  // Each task waits until all have started, as help dialogs open side by side do.
  constexpr int kTasks = 4;
  Gate all_started(kTasks);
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
