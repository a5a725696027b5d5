// Percent-encode sets of the URL grammar and the helpers that apply them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkaris::url::detail {

// Each set is a bitmask over ASCII; bytes >= 0x80 are always encoded.
enum class EncodeSet : std::uint8_t {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
  kComponent,
  kFormUrlencoded,
};

// True when byte `c` must be percent-encoded in `set`.
bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `bytes` to `out`, percent-encoding (uppercase hex) each byte in `set`.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Appends one byte, encoded when it belongs to `set`.
inline void append_percent_encoded_byte(std::string& out, unsigned char c, EncodeSet set) {
  if (in_encode_set(c, set)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 0xF]};
    out.append(escaped, 3);
  } else {
    out.push_back(static_cast<char>(c));
  }
}

inline bool is_ascii_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace velkaris::url::detail
