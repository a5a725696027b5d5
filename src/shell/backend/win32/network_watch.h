// The computer's network changing (an address added or gone: Wi-Fi connecting, a cable plugged
// in), as Windows tells it (NotifyAddrChange), handed to the loop thread. Nothing polls: a wait
// of the system's thread pool sleeps until Windows signals.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "shell/backend/win32/loop.h"

namespace velkaris::shell::win32 {

class NetworkWatch {
 public:
  // `changed` runs on the loop thread after each change. Null where Windows cannot tell.
  static std::unique_ptr<NetworkWatch> start(MessageLoop& loop, std::function<void()> changed);
  ~NetworkWatch();
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

 private:
  NetworkWatch(MessageLoop& loop, std::function<void()> changed);
  bool arm();
  static void CALLBACK signalled(void* self, BOOLEAN timed_out);

  MessageLoop& loop_;
  std::function<void()> changed_;
  HANDLE event_ = nullptr;
  HANDLE wait_ = nullptr;
  OVERLAPPED overlapped_{};
};

}  // namespace velkaris::shell::win32
