// The mutable URL record the parser works on; Url keeps only its serialisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace velkaris::url::detail {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  bool has_host = false;
  std::string host;  // serialised
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  // A list path is kept serialised: each segment preceded by "/", so "" is the empty list and
  // "/" a list of one empty segment. An opaque path is kept as is.
  std::string path;
  bool has_query = false;
  std::string query;
  bool has_fragment = false;
  std::string fragment;

  // Empties every field but keeps the capacity, so a reused record stops allocating.
  void clear() {
    scheme.clear();
    username.clear();
    password.clear();
    has_host = false;
    host.clear();
    port.reset();
    opaque_path = false;
    path.clear();
    has_query = false;
    query.clear();
    has_fragment = false;
    fragment.clear();
  }

  bool includes_credentials() const { return !username.empty() || !password.empty(); }
};

enum class ParseOutcome {
  kOk,
  kRejected,  // stopped early without touching the record: setters report "not accepted"
  kFailure,
};

// The basic URL parser. Without a state override `url` must be clear on entry.
ParseOutcome basic_parse(std::string_view input, const Url* base, UrlRecord& url,
                         std::optional<StateOverride> state_override);

bool is_special_scheme(std::string_view scheme);
// The scheme's default port; -1 for "file" (special, no port), -2 for non-special schemes.
int default_port(std::string_view scheme);

}  // namespace velkaris::url::detail
