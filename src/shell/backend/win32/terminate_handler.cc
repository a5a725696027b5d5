// What ends the program when an exception escapes or std::terminate is called. libstdc++'s
// default handler demangles the exception's type name, which links the whole C++ demangler
// into the program; defining the handler's symbol here replaces it at link time (the
// definition comes before libstdc++ in the link, and platform_backend.cc refers to it, so this
// object is always linked). It says what it can on standard error, without demangling, and
// aborts as the default one does.
#include "shell/backend/win32/terminate_handler.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {

[[noreturn]] void end_on_terminate() {
  std::string text = "terminate called";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      text += " after throwing an exception: ";
      text += error.what();
    } catch (...) {
      text += " after throwing an exception that is not a std::exception";
    }
  }
  write_standard_error(text + "\n");
  std::abort();
}

}  // namespace velkaris::shell::win32

namespace __gnu_cxx {
void __verbose_terminate_handler() { velkaris::shell::win32::end_on_terminate(); }
}  // namespace __gnu_cxx
