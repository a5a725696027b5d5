// Bounds that keep compiling cheap whatever the input, and error-message quoting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velkaris::urlpattern::detail {

// Longest pattern text accepted: real patterns are a few hundred bytes, and refusing the
// absurd ones early keeps a hostile pattern from costing more than milliseconds.
inline constexpr std::size_t kMaxPatternBytes = 64 * 1024;
// Most groups in one component.
inline constexpr std::size_t kMaxGroups = 1000;

// Fails on text that is too long or not UTF-8.
base::Result<void> check_pattern_text(std::string_view text);

// `text` in double quotes, shortened to its start when long.
std::string quote(std::string_view text);

}  // namespace velkaris::urlpattern::detail
