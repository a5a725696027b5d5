#include "shell/headless/headless.h"

namespace velkaris::shell {

// Headless builds run on the process-wide headless platform, which tests script beforehand.
std::unique_ptr<Backend> make_platform_backend() { return headless::Platform::global().backend(); }

}  // namespace velkaris::shell
