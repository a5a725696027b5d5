// The program's own terminate handler (see terminate_handler.cc for why it has one).
#pragma once

namespace velkaris::shell::win32 {

// Says on standard error what ended the program, if an exception did, and aborts.
[[noreturn]] void end_on_terminate();

}  // namespace velkaris::shell::win32
