#include "shell/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velkaris::shell {
namespace {

[[noreturn]] void die(const std::string& message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
  // No destructors or atexit handlers: the state that led here may be inconsistent.
  std::_Exit(kFatalExitCode);
}

}  // namespace

void fatal(const FaultPoint& point, std::string_view detail) {
  std::string message = "velkaris: fatal error at ";
  message += point.module;
  message += " line ";
  message += std::to_string(point.line);
  if (!point.what.empty()) {
    message += ": ";
    message += point.what;
  }
  if (!detail.empty()) {
    message += ": ";
    message += detail;
  }
  message += '\n';
  die(message);
}

void fatal_platform(std::string_view message) {
  std::string line = "velkaris: ";
  line += message;
  line += '\n';
  die(line);
}

}  // namespace velkaris::shell
