// Reading a file a page named, safely: only a regular file, never more than a bound, and the
// file checked is the file read. Paths travel as UTF-8 text between pages and the host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/common/result.h"
#include "shell/support/file_system.h"

namespace velkaris::shell {

// The whole content of the regular file at `path` (UTF-8), at most `max_bytes` of it. The file is
// opened first and checked through the open descriptor, so that nothing can swap another file
// in between; a FIFO is opened without waiting for a writer, and refused with devices and
// folders. Errors name the file as `shown`: "cannot open <shown>: <reason>", "<shown> is not a
// regular file", "<shown> is larger than the limit of M bytes".
Result<std::string> read_regular_file(const std::string& path, std::size_t max_bytes,
                                      std::string_view shown);

}  // namespace velkaris::shell
