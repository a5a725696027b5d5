// Turns one component's pattern text into a part list.
#pragma once

#include <string_view>

#include "urlpattern/part.h"
#include "urlpattern/result.h"

namespace velkaris::urlpattern::detail {

// `input` must be valid UTF-8. Fixed text, prefixes and suffixes go through `encode`.
Result<PartList> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                      EncodingCallback encode);

}  // namespace velkaris::urlpattern::detail
