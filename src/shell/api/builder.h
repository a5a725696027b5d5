// Assembling an application: services, hooks, and the build-time context, then the event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/api/app.h"
#include "shell/api/hooks.h"
#include "shell/common/command.h"
#include "shell/common/config.h"
#include "shell/common/context.h"
#include "shell/common/events.h"
#include "shell/common/geometry.h"
#include "shell/common/result.h"

namespace velkaris::shell {

class Backend;

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& service(Service service);                // registered in call order
  Builder& setup(SetupHook hook);                   // replaces the previous one
  Builder& on_window_event(WindowEventHook hook);   // appended
  Builder& on_page_load(PageLoadHook hook);         // replaces the previous one
  Builder& invoke_handler(CommandHandler handler);  // replaces the previous one
  // One running copy per user and identifier: a later start hands over to the running copy,
  // where `hook` runs, and ends with exit code 0 before it makes any window.
  Builder& single_instance(SecondInstanceHook hook);

  const std::vector<Service>& services() const;

  // Builds the application on `backend` (the program's main() chooses it) and runs its event
  // loop on the calling thread. Returns only with an error when the application could not be
  // built or started; otherwise the process ends when the loop does.
  // (Taken by reference so that a caller needs no complete Backend type.)
  Result<void> run(Context context, std::unique_ptr<Backend>&& backend) &&;

  // Builds the application without running the loop (tests drive the loop themselves).
  Result<App> build(Context context, std::unique_ptr<Backend> backend) &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velkaris::shell
