#include "shell/backend/win32/network_watch.h"

#include <iphlpapi.h>

namespace velkaris::shell::win32 {

std::unique_ptr<NetworkWatch> NetworkWatch::start(MessageLoop& loop,
                                                  std::function<void()> changed) {
  std::unique_ptr<NetworkWatch> watch(new NetworkWatch(loop, std::move(changed)));
  watch->event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (watch->event_ == nullptr) return nullptr;
  watch->overlapped_.hEvent = watch->event_;
  if (!watch->arm()) return nullptr;
  if (!RegisterWaitForSingleObject(&watch->wait_, watch->event_, &NetworkWatch::signalled,
                                   watch.get(), INFINITE, WT_EXECUTEDEFAULT)) {
    watch->wait_ = nullptr;
    return nullptr;
  }
  return watch;
}

NetworkWatch::NetworkWatch(MessageLoop& loop, std::function<void()> changed)
    : loop_(loop), changed_(std::move(changed)) {}

NetworkWatch::~NetworkWatch() {
  // Waits for a callback that is running: none runs once this returns.
  if (wait_ != nullptr) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  CancelIPChangeNotify(&overlapped_);
  if (event_ != nullptr) CloseHandle(event_);
}

// Each request tells of one change; the next is asked for as that one arrives.
bool NetworkWatch::arm() {
  HANDLE unused = nullptr;
  const DWORD result = NotifyAddrChange(&unused, &overlapped_);
  return result == ERROR_IO_PENDING || result == NO_ERROR;
}

void CALLBACK NetworkWatch::signalled(void* self, BOOLEAN) {
  auto* watch = static_cast<NetworkWatch*>(self);
  watch->arm();
  watch->loop_.post(watch->changed_);
}

}  // namespace velkaris::shell::win32
