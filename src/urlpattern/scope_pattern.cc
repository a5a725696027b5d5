// The host bridge's permission scopes: constructor strings with looser defaults.
#include "urlpattern/constructor_string.h"
#include "urlpattern/pattern_limits.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern {

base::Result<UrlPattern> compile_scope_pattern(std::string_view pattern, Options options) {
  VELKARIS_TRY(detail::check_pattern_text(pattern));
  Init init = VELKARIS_TRY(detail::parse_constructor_string(pattern));
  if (!init.protocol) {
    return base::Error{"Scope pattern " + detail::quote(pattern) +
                       " has no protocol; write a full URL such as \"https://game.example/*\""};
  }
  // A scope names pages; the query and fragment a page is opened with do not change it.
  const auto widen = [](std::optional<std::string>& component) { component.emplace(1, '*'); };
  if (!init.search || init.search->empty()) widen(init.search);
  if (!init.hash || init.hash->empty()) widen(init.hash);
  if (!init.pathname || init.pathname->empty() || *init.pathname == "/") widen(init.pathname);
  return UrlPattern::compile(init, options);
}

}  // namespace velkaris::urlpattern
