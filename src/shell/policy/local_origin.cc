#include "shell/policy/local_origin.h"

#include <optional>

#include "url/url.h"

namespace velkaris::shell::bridge {

bool is_local_page(const url::Url& url, const LocalOrigin& origin) {
  return url.scheme() == origin.scheme && url.has_host() && url.hostname() == origin.host &&
         url.port().empty() && url.username().empty() && url.password().empty();
}

bool is_local_page(std::string_view text, const LocalOrigin& origin) {
  const std::optional<url::Url> url = url::Url::parse(text);
  return url && is_local_page(*url, origin);
}

}  // namespace velkaris::shell::bridge
