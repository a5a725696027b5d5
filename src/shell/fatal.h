// Fatal errors: the process ends at once with a message on standard error.
//
// A fault point is a stable fault code of the program: the module that detected the fault and
// the point number within it ("setup line 17"). Tests, crash reports and players quote it, so a
// fault point never changes its number.
#pragma once

#include <string_view>

namespace velkaris::shell {

struct FaultPoint {
  std::string_view module;
  int line;
  std::string_view what;  // a short description for the message
};

// Exit status of a process ended by a fatal error.
inline constexpr int kFatalExitCode = 70;

// Writes "velkaris: fatal error at <module> line <N>: <what>[: <detail>]" and ends the process.
[[noreturn]] void fatal(const FaultPoint& point, std::string_view detail = {});

// A fatal error raised by the shell itself rather than by client code (for example a failed
// start of the application). Writes "velkaris: <message>" and ends the process.
[[noreturn]] void fatal_platform(std::string_view message);

}  // namespace velkaris::shell
