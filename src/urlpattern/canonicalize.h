// Canonical forms of URL component values, produced by running the URL parser on them. Used
// both on a pattern's fixed text and on the components of an input being matched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velkaris::urlpattern::detail {

base::Result<std::string> canonicalize_protocol(std::string_view value);
base::Result<std::string> canonicalize_username(std::string_view value);
base::Result<std::string> canonicalize_password(std::string_view value);
base::Result<std::string> canonicalize_hostname(std::string_view value);
base::Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
// Drops the protocol's default port. Without a protocol no port is a default one, so a
// pattern's "443" stays "443".
base::Result<std::string> canonicalize_port(std::string_view value);
base::Result<std::string> canonicalize_port(std::string_view value,
                                            std::optional<std::string_view> protocol);
base::Result<std::string> canonicalize_pathname(std::string_view value);
base::Result<std::string> canonicalize_opaque_pathname(std::string_view value);
base::Result<std::string> canonicalize_search(std::string_view value);
base::Result<std::string> canonicalize_hash(std::string_view value);

// ftp, file, http, https, ws, wss.
bool is_special_scheme(std::string_view scheme);
// "80" for http, ...; empty for file and non-special schemes.
std::string_view default_port(std::string_view scheme);

}  // namespace velkaris::urlpattern::detail
