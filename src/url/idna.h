// Domain to ASCII for URL hosts: UTS #46 non-transitional processing without STD3 rules,
// hyphen checks or DNS length limits, as browsers apply it.
#pragma once

#include <string>
#include <string_view>

namespace velkaris::url::detail {

// Converts a decoded (UTF-8) domain to its ASCII form. Returns false on failure.
bool domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace velkaris::url::detail
