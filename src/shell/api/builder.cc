#include "shell/api/builder.h"

#include <cstdlib>
#include <utility>

#include "shell/api/handles.h"
#include "shell/backend/backend.h"
#include "shell/common/fatal.h"
#include "shell/runtime/runtime.h"

namespace velkaris::shell {

struct Builder::State {
  std::vector<Service> services;
  Hooks hooks;
};

Builder::Builder() : state_(std::make_unique<State>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::service(Service service) {
  state_->services.push_back(service);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  state_->hooks.setup = nullptr;
  if (hook) {
    state_->hooks.setup = [hook = std::move(hook)](Runtime& runtime) {
      return hook(Handles::app(runtime));
    };
  }
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  if (!hook) return *this;
  state_->hooks.window_event.push_back([hook = std::move(hook)](Runtime& runtime,
                                                                const std::string& label,
                                                                const WindowEvent& event) {
    hook(Handles::window(runtime, label), event);
  });
  return *this;
}

Builder& Builder::on_page_load(PageLoadHook hook) {
  state_->hooks.page_load = nullptr;
  if (hook) {
    state_->hooks.page_load = [hook = std::move(hook)](Runtime& runtime, const std::string& label,
                                                       const PageLoadEvent& event) {
      hook(Handles::webview(runtime, label), event);
    };
  }
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  state_->hooks.command = std::move(handler);
  return *this;
}

Builder& Builder::single_instance(SecondInstanceHook hook) {
  state_->hooks.second_instance = nullptr;
  if (hook) {
    state_->hooks.second_instance = [hook = std::move(hook)](Runtime& runtime) {
      hook(Handles::app(runtime));
    };
  }
  return *this;
}

const std::vector<Service>& Builder::services() const { return state_->services; }

namespace {

Result<std::shared_ptr<Runtime>> start_runtime(Context context, std::vector<Service> services,
                                               Hooks hooks, std::unique_ptr<Backend> backend) {
  if (!backend) return make_error("no platform backend is available");
  set_program_name(context.config.program_name);
  const bool single_instance = static_cast<bool>(hooks.second_instance);
  auto runtime = std::make_shared<Runtime>(std::move(context), std::move(services),
                                           std::move(hooks), std::move(backend));
  Backend& platform = runtime->backend();
  VELKARIS_TRY(platform.init(*runtime, runtime->context()));
  if (single_instance) {
    Result<InstanceClaim> claim = platform.claim_instance(runtime->context().config.identifier);
    if (!claim) {
      // Better two copies than none: the player started the game.
      platform.write_stderr(program_message("cannot tell whether another copy is running (" +
                                            claim.error().message + "); starting anyway\n"));
    } else if (*claim == InstanceClaim::kHandedOver) {
      runtime->end_at_start();
    }
  }
  return runtime;
}

}  // namespace

Result<App> Builder::build(Context context, std::unique_ptr<Backend> backend) && {
  const std::shared_ptr<Runtime> runtime =
      VELKARIS_TRY(start_runtime(std::move(context), std::move(state_->services),
                                 std::move(state_->hooks), std::move(backend)));
  return Handles::app(*runtime);
}

Result<void> Builder::run(Context context, std::unique_ptr<Backend>&& backend) && {
  const std::shared_ptr<Runtime> runtime =
      VELKARIS_TRY(start_runtime(std::move(context), std::move(state_->services),
                                 std::move(state_->hooks), std::move(backend)));
  // The process ends with the loop; nothing after it belongs to the application any more.
  const int exit_code = runtime->backend().loop().run([runtime] { runtime->loop_ready(); });
  runtime->backend().before_exit();
  std::exit(exit_code);
}

}  // namespace velkaris::shell
