// Fatal errors: the process ends at once with a message on standard error.
//
// A fault point is a stable fault code of the program: the module that detected the fault and
// the point number within it ("setup line 17"). Tests, crash reports and players quote it, so a
// fault point never changes its number.
#pragma once

#include <string>
#include <string_view>

namespace velkaris::shell {

struct FaultPoint {
  std::string_view module;
  int line;
  std::string_view what;  // a short description for the message
};

// Exit status of a process ended by a fatal error.
inline constexpr int kFatalExitCode = 70;

// The program's name, which starts every line the shell writes to standard error ("<name>: …").
// The builder sets it from the application's configuration as the application starts; a
// program sets it first thing as well, for the faults that can come before that (a built-in
// configuration that does not parse). Until then lines go out without it.
void set_program_name(std::string_view name);
// `message` as a line of the program on standard error: "<program name>: <message>".
std::string program_message(std::string_view message);

// Writes "<program name>: fatal error at <module> line <N>: <what>[: <detail>]" and ends the
// process.
[[noreturn]] void fatal(const FaultPoint& point, std::string_view detail = {});

// A fatal error raised by the shell itself rather than by client code (for example a failed
// start of the application). Writes "<program name>: <message>" and ends the process.
[[noreturn]] void fatal_platform(std::string_view message);

}  // namespace velkaris::shell
