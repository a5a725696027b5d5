/*
 * Lets one answer through per call: all copies of a Responder share a State, whose mutex guards
 * both the flag and the send function.
 */
#include "shell/common/command.h"

#include <mutex>

#include "shell/common/json_args.h"

namespace velkaris::shell {

struct Responder::State {
  std::mutex mutex;
  bool answered = false;
  Send send;
};

Responder::Responder(Send send) : state_(std::make_shared<State>()) {
  state_->send = std::move(send);
}

void Responder::resolve(nlohmann::json value) const {
  Send send;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->answered) return;
    state_->answered = true;
    // Taken out under the lock but called after it, so a send function that calls back into this
    // Responder does not deadlock on the mutex.
    send = std::move(state_->send);
  }
  if (send) send(Result<nlohmann::json>(std::move(value)));
}

void Responder::reject(std::string message) const {
  Send send;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->answered) return;
    state_->answered = true;
    send = std::move(state_->send);
  }
  if (send) send(Result<nlohmann::json>(make_error(std::move(message))));
}

bool Responder::answered() const {
  std::lock_guard lock(state_->mutex);
  return state_->answered;
}

Result<std::string> CommandCall::string_arg(std::string_view key) const {
  // Null when the payload is raw bytes, which Args reports as an error of its own.
  const nlohmann::json* object = std::get_if<nlohmann::json>(&payload_);
  return bridge::Args(name_, object).string(key);
}

}  // namespace velkaris::shell
