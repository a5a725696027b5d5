#include "urlpattern/init.h"

#include <string>

#include "base/utf8.h"
#include "url/url.h"
#include "urlpattern/canonicalize.h"
#include "urlpattern/pattern_limits.h"
#include "urlpattern/regexp_source.h"

namespace velkaris::urlpattern::detail {
namespace {

std::string from_base(std::string_view value, InitType type) {
  return type == InitType::kPattern ? escape_pattern_string(value) : std::string(value);
}

bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::kUrl || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string_view strip_prefix(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return value;
}

base::Result<std::string> process_protocol(std::string_view value, InitType type) {
  if (!value.empty() && value.back() == ':') value.remove_suffix(1);
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_protocol(value);
}

base::Result<std::string> process(std::string_view value, InitType type,
                                  base::Result<std::string> (*canonicalize)(std::string_view)) {
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize(value);
}

base::Result<std::string> process_pathname(std::string_view value, std::string_view protocol,
                                           InitType type) {
  if (type == InitType::kPattern) return std::string(value);
  if (protocol.empty() || is_special_scheme(protocol)) return canonicalize_pathname(value);
  return canonicalize_opaque_pathname(value);
}

}  // namespace

base::Result<Init> process_init(const Init& init, InitType type) {
  for (Component c : kAllComponents) {
    if (init[c] && !base::utf8::is_valid(*init[c])) {
      return base::Error{"The " + std::string(component_name(c)) + " is not valid UTF-8"};
    }
  }
  if (init.base_url && !base::utf8::is_valid(*init.base_url)) {
    return base::Error{"The base URL is not valid UTF-8"};
  }

  Init result;
  if (type == InitType::kUrl) {
    for (Component c : kAllComponents) result[c] = std::string();
  }
  std::optional<url::Url> base;
  if (init.base_url) {
    base = url::Url::parse(*init.base_url);
    if (!base) return base::Error{"Invalid base URL " + quote(*init.base_url)};
    const bool has_protocol = init.protocol.has_value();
    const bool has_hostname = has_protocol || init.hostname.has_value();
    const bool has_port = has_hostname || init.port.has_value();
    const bool has_pathname = has_port || init.pathname.has_value();
    const bool has_search = has_pathname || init.search.has_value();
    const bool has_hash = has_search || init.hash.has_value();
    if (!has_protocol) result.protocol = from_base(base->scheme(), type);
    // Patterns never take credentials from the base URL: "https://user@host" as a base
    // should not restrict the pattern to that user.
    if (type != InitType::kPattern && !has_port && !init.username) {
      result.username = from_base(base->username(), type);
      if (!init.password) result.password = from_base(base->password(), type);
    }
    if (!has_hostname) result.hostname = from_base(base->hostname(), type);
    if (!has_port) result.port = std::string(base->port());
    if (!has_pathname) result.pathname = from_base(base->pathname(), type);
    if (!has_search) result.search = from_base(base->raw_query().value_or(""), type);
    if (!has_hash) result.hash = from_base(base->raw_fragment().value_or(""), type);
  }

  if (init.protocol) {
    result.protocol = VELKARIS_TRY(process_protocol(*init.protocol, type));
  }
  if (init.username) {
    result.username = VELKARIS_TRY(process(*init.username, type, canonicalize_username));
  }
  if (init.password) {
    result.password = VELKARIS_TRY(process(*init.password, type, canonicalize_password));
  }
  if (init.hostname) {
    result.hostname = VELKARIS_TRY(process(*init.hostname, type, canonicalize_hostname));
  }
  if (init.port) {
    result.port =
        VELKARIS_TRY(type == InitType::kPattern ? base::Result<std::string>(*init.port)
                                                : canonicalize_port(*init.port, result.protocol));
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = from_base(base->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    result.pathname = VELKARIS_TRY(process_pathname(pathname, result.protocol.value_or(""), type));
  }
  if (init.search) {
    result.search =
        VELKARIS_TRY(process(strip_prefix(*init.search, '?'), type, canonicalize_search));
  }
  if (init.hash) {
    result.hash = VELKARIS_TRY(process(strip_prefix(*init.hash, '#'), type, canonicalize_hash));
  }
  return result;
}

}  // namespace velkaris::urlpattern::detail
