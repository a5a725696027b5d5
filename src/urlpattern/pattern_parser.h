// Turns one component's pattern text into a part list.
#pragma once

#include <string_view>

#include "base/result.h"
#include "urlpattern/part.h"

namespace velkaris::urlpattern::detail {

// `input` must be valid UTF-8. Fixed text, prefixes and suffixes go through `encode`.
base::Result<PartList> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                            EncodingCallback encode);

}  // namespace velkaris::urlpattern::detail
