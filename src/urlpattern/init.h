// Fills in and canonicalises a component dictionary before compiling or matching it.
#pragma once

#include "base/result.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern::detail {

// kPattern keeps values as pattern text (base URL values get escaped); kUrl canonicalises
// them as URL components and starts every component out as "".
enum class InitType { kPattern, kUrl };

base::Result<Init> process_init(const Init& init, InitType type);

}  // namespace velkaris::urlpattern::detail
