#include "shell/common/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace velkaris::shell {
namespace {

// Set as a start begins, read from any thread that ends the process.
std::mutex program_name_mutex;
std::string program_name;

[[noreturn]] void die(const std::string& message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
  // No destructors or atexit handlers: the state that led here may be inconsistent.
  std::_Exit(kFatalExitCode);
}

}  // namespace

void set_program_name(std::string_view name) {
  std::lock_guard lock(program_name_mutex);
  program_name = name;
}

std::string program_message(std::string_view message) {
  std::string line;
  {
    std::lock_guard lock(program_name_mutex);
    if (!program_name.empty()) line = program_name + ": ";
  }
  line += message;
  return line;
}

void fatal(const FaultPoint& point, std::string_view detail) {
  std::string message = "fatal error at ";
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
  die(program_message(message));
}

void fatal_platform(std::string_view message) {
  std::string line = program_message(message);
  line += '\n';
  die(line);
}

}  // namespace velkaris::shell
