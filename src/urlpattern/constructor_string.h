// Splits a constructor string ("https://*.example.com/:path*?q=*#top") into components.
#pragma once

#include <string_view>

#include "base/result.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern::detail {

// The result holds pattern text per component; base_url stays unset. `input` must be valid
// UTF-8.
base::Result<Init> parse_constructor_string(std::string_view input);

}  // namespace velkaris::urlpattern::detail
