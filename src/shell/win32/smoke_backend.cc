// The smoke-test program's backend (velkaris-smoke.exe, never shipped): the program's backend
// in every respect but the page, which is the stand-in without a web engine. Linked ahead of
// the shell library, this definition takes the place of the program's.
#include "shell/win32/stand_in_page.h"
#include "shell/win32/win32_backend.h"

namespace velkaris::shell {

std::unique_ptr<Backend> make_platform_backend() {
  win32::BackendOptions options;
  options.page_factory = &win32::create_stand_in_page;
  return std::make_unique<win32::Win32Backend>(std::move(options));
}

}  // namespace velkaris::shell
