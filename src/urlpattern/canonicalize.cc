#include "urlpattern/canonicalize.h"

#include <string>

#include "url/url.h"
#include "urlpattern/pattern_limits.h"

namespace velkaris::urlpattern::detail {
namespace {

using url::StateOverride;
using url::Url;

// Components are canonicalised by parsing them into a throwaway URL of a known shape.
constexpr std::string_view kDummyUrl = "https://dummy.invalid/";

// Parsing the dummy runs the host through IDNA, which costs more than the component work;
// parse each shape once and hand out copies.
std::optional<Url> cached(std::string_view input) {
  static const std::optional<Url> https = Url::parse(kDummyUrl);
  static const std::optional<Url> with_query = Url::parse("https://dummy.invalid/?");
  static const std::optional<Url> with_fragment = Url::parse("https://dummy.invalid/#");
  static const std::optional<Url> opaque = Url::parse("dummy:");
  static const std::optional<Url> no_default_port = Url::parse("dummy://dummy.invalid/");
  if (input == kDummyUrl) return https;
  if (input == "https://dummy.invalid/?") return with_query;
  if (input == "https://dummy.invalid/#") return with_fragment;
  if (input == "dummy:") return opaque;
  if (input == "dummy://dummy.invalid/") return no_default_port;
  return Url::parse(input);
}

std::optional<Url> dummy_url() { return cached(kDummyUrl); }

base::Error invalid(std::string_view what, std::string_view value) {
  return base::Error{"Invalid " + std::string(what) + " " + quote(value)};
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::string_view default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return "";
}

base::Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  std::string input(value);
  input += "://dummy.test";
  std::optional<Url> parsed = Url::parse(input);
  if (!parsed) return invalid("protocol", value);
  return std::string(parsed->scheme());
}

base::Result<std::string> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  std::optional<Url> dummy = dummy_url();
  if (!dummy || !dummy->set_username(value)) return invalid("username", value);
  return std::string(dummy->username());
}

base::Result<std::string> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  std::optional<Url> dummy = dummy_url();
  if (!dummy || !dummy->set_password(value)) return invalid("password", value);
  return std::string(dummy->password());
}

base::Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  std::optional<Url> dummy = dummy_url();
  if (!dummy || !dummy->parse_with_state_override(value, StateOverride::kHostname)) {
    return invalid("hostname", value);
  }
  return std::string(dummy->hostname());
}

base::Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    if (!is_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return invalid("IPv6 hostname", value);
    }
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  return result;
}

base::Result<std::string> canonicalize_port(std::string_view value) {
  return canonicalize_port(value, std::nullopt);
}

base::Result<std::string> canonicalize_port(std::string_view value,
                                            std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // Only the scheme matters here: it decides which port is the default one and so is
  // dropped. Without a protocol no port is a default: pattern text such as "*443" keeps its
  // "443". A scheme with no default port stands in for the empty one.
  const std::string_view scheme = protocol.value_or("");
  std::optional<Url> dummy =
      cached((scheme.empty() ? std::string("dummy") : std::string(scheme)) + "://dummy.invalid/");
  if (!dummy || !dummy->parse_with_state_override(value, StateOverride::kPort)) {
    return invalid("port", value);
  }
  return std::string(dummy->port());
}

base::Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // A relative segment gets a throwaway "/-" so the parser treats it as it would mid-path.
  const bool leading_slash = value[0] == '/';
  std::string input = leading_slash ? "" : "/-";
  input += value;
  std::optional<Url> dummy = dummy_url();
  if (!dummy || !dummy->set_pathname(input)) return invalid("pathname", value);
  std::string result(dummy->pathname());
  if (!leading_slash) result.erase(0, 2);
  return result;
}

base::Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  std::optional<Url> dummy = cached("dummy:");
  if (!dummy || !dummy->parse_with_state_override(value, StateOverride::kOpaquePath)) {
    return invalid("pathname", value);
  }
  return std::string(dummy->pathname());
}

base::Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  std::optional<Url> dummy = cached("https://dummy.invalid/?");
  if (!dummy || !dummy->parse_with_state_override(value, StateOverride::kQuery)) {
    return invalid("search", value);
  }
  return std::string(dummy->raw_query().value_or(""));
}

base::Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  std::optional<Url> dummy = cached("https://dummy.invalid/#");
  if (!dummy || !dummy->parse_with_state_override(value, StateOverride::kFragment)) {
    return invalid("hash", value);
  }
  return std::string(dummy->raw_fragment().value_or(""));
}

}  // namespace velkaris::urlpattern::detail
