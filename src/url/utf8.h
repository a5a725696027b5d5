// UTF-8 well-formedness and repair shared by the URL parser and the form decoder.
#pragma once

#include <string>
#include <string_view>

namespace velkaris::url::detail {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Appends `bytes` to `out`, replacing each maximal ill-formed subpart with U+FFFD, the way
// browsers decode UTF-8 (so "\xE4\xBD" gives one U+FFFD and "\xFF\xFF" gives two).
void append_utf8_repaired(std::string& out, std::string_view bytes);

}  // namespace velkaris::url::detail
