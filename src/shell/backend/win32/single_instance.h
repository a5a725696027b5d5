// One running copy per user: a mutex named after the identifier in the session's namespace, and
// the running copy's loop window (found by that name) told of each later start.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/backend/backend.h"
#include "shell/backend/win32/loop.h"

namespace velkaris::shell::win32 {

class SingleInstance {
 public:
  explicit SingleInstance(HANDLE mutex) : mutex_(mutex) {}
  ~SingleInstance() { CloseHandle(mutex_); }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  HANDLE mutex_;
};

// kFirst: this process holds the mutex (in `held`) and its loop reports later starts to
// `sink`. kHandedOver: the running copy was told to come forward, and allowed to take the
// foreground (`warn` gets a line when it could not be reached: this start ends all the same).
Result<InstanceClaim> claim_single_instance(std::string_view identifier, MessageLoop& loop,
                                            EventSink& sink, std::unique_ptr<SingleInstance>& held,
                                            const std::function<void(const std::string&)>& warn);

}  // namespace velkaris::shell::win32
