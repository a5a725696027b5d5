// The shell API's failures are the base library's: nothing throws across it, and every operation
// that can fail returns a Result. The names stay available here for the shell's own code, the
// backends and the client.
#pragma once

#include "base/result.h"

namespace velkaris::shell {

using base::Error;
using base::make_error;
using base::Result;
using base::success;

}  // namespace velkaris::shell
