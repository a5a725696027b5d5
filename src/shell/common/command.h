// Calls of the application's own commands (names without a family, such as "greet"), as the
// command handler installed with Builder::invoke_handler() receives them.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "shell/common/result.h"

namespace velkaris::shell {

// Sends the one answer of a call back to its page. Copies share the call: the first answer
// wins and later ones are dropped. Answer on the event-loop thread: the answer goes straight
// to the engine.
class Responder {
 public:
  using Send = std::function<void(const Result<nlohmann::json>&)>;
  explicit Responder(Send send);

  void resolve(nlohmann::json value) const;
  void reject(std::string message) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class CommandCall {
 public:
  // The arguments: a JSON object, or raw bytes when the page sent a byte payload.
  using Payload = std::variant<nlohmann::json, std::string>;

  CommandCall(std::string name, Payload payload, Responder responder)
      : name_(std::move(name)), payload_(std::move(payload)), responder_(std::move(responder)) {}

  const std::string& name() const { return name_; }
  const Payload& payload() const { return payload_; }
  const Responder& responder() const { return responder_; }

  // The text under `key`, or an error "invalid args `<key>` for command `<name>`: <reason>".
  Result<std::string> string_arg(std::string_view key) const;

 private:
  std::string name_;
  Payload payload_;
  Responder responder_;
};

// Returns whether it handled the call; an unhandled call is rejected with
// "Command <name> not found".
using CommandHandler = std::function<bool(CommandCall&)>;

}  // namespace velkaris::shell
