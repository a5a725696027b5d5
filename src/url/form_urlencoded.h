// application/x-www-form-urlencoded parsing and percent-decoding (WHATWG URL Standard).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkaris::url {

using NameValue = std::pair<std::string, std::string>;

// Splits `input` at "&", skips empty pieces, splits each piece at its first "=", turns "+"
// into a space, percent-decodes, and replaces invalid UTF-8 with U+FFFD. Pairs keep their order.
std::vector<NameValue> parse_form_urlencoded(std::string_view input);

// Serialises pairs the way a browser's URLSearchParams does ("a=b&c=d", spaces as "+").
std::string serialize_form_urlencoded(const std::vector<NameValue>& pairs);

// Percent-decodes bytes; malformed escapes stay as written. The result may be invalid UTF-8.
std::string percent_decode(std::string_view input);

}  // namespace velkaris::url
