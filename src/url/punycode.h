// Punycode (RFC 3492) encoding of one label, for labels libidn2 will not encode for us.
#pragma once

#include <string>
#include <string_view>

namespace velkaris::url::detail {

// Appends the Punycode form of `label` (without the "xn--" prefix). False on overflow.
bool append_punycode(std::string& out, std::u32string_view label);

// Decodes the Punycode part of a label (after "xn--"). False when it is malformed.
bool decode_punycode(std::string_view encoded, std::u32string& out);

}  // namespace velkaris::url::detail
