// UTF-8 stepping for the pattern tokenizer and the regular expression translator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velkaris::urlpattern::detail {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes taken by the code point
};

// Decodes the code point starting at `offset`. `text` must be valid UTF-8 and offset < size.
CodePoint decode_at(std::string_view text, std::size_t offset);

// Decodes the last code point of a non-empty valid UTF-8 string.
char32_t last_code_point(std::string_view text);

void append_utf8(std::string& out, char32_t cp);

inline bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace velkaris::urlpattern::detail
