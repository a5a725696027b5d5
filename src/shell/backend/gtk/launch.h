// Starting other programs.
#pragma once

#include <string_view>

#include "shell/common/result.h"

namespace velkaris::shell::gtk {

// Starts `program`, looked up on PATH, with `argument` as its one argument: no shell in
// between, not waited for, and reaped by GLib so no zombie is left.
Result<void> start_program(std::string_view program, std::string_view argument);

}  // namespace velkaris::shell::gtk
