// Decompression of the page files the program stores Brotli-compressed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/common/result.h"

namespace velkaris::shell {

// Fails on corrupt or truncated data, and on output beyond `max_size` bytes.
Result<std::string> brotli_decompress(std::string_view compressed,
                                      std::size_t max_size = 64 * 1024 * 1024);

}  // namespace velkaris::shell
