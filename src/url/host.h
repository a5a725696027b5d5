// Host parsing and serialisation: domains (through IDNA), IPv4, IPv6 and opaque hosts.
#pragma once

#include <string>
#include <string_view>

namespace velkaris::url::detail {

// Parses `input` (raw, still percent-encoded) as a host and appends its serialisation to `out`.
// `special` selects domain parsing; otherwise the host is opaque. Returns false on failure,
// leaving `out` in an unspecified state.
bool parse_host(std::string_view input, bool special, std::string& out);

}  // namespace velkaris::url::detail
