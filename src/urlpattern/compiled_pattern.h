// The shared, immutable state behind a UrlPattern.
#pragma once

#include <array>

#include "urlpattern/component.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern::detail {

struct CompiledPattern {
  std::array<CompiledComponent, kComponentCount> components;

  const CompiledComponent& operator[](Component c) const {
    return components[static_cast<std::size_t>(c)];
  }
};

// Compiles an Init that came from a constructor string or a caller's dictionary.
base::Result<std::shared_ptr<const CompiledPattern>> compile_init(const Init& init,
                                                                  const Options& options);

}  // namespace velkaris::urlpattern::detail
