// UTF-8 as the URL parser, the URL Pattern compiler and the host bridge read and write it:
// strict well-formedness (no overlong forms, surrogates or values past U+10FFFF), decoding one
// code point at a time, and the browser's repair of ill-formed input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velkaris::base::utf8 {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Decoded {
  char32_t value;      // U+FFFD when the sequence is ill-formed
  std::size_t length;  // bytes taken, at least 1
  bool well_formed;
};

// Decodes the sequence starting at `offset` (which must be < text.size()). An ill-formed
// sequence takes its maximal ill-formed subpart, the bytes a browser replaces with one U+FFFD:
// so "\xE4\xBD" at the end of the text becomes one U+FFFD, "\xFF\xFF" two and "\xED\xA0\x80"
// (a surrogate) three.
Decoded decode(std::string_view text, std::size_t offset);

// Every code point of `text`, ill-formed sequences decoded as above.
std::u32string decode_all(std::string_view text);

// The last code point of non-empty, well-formed `text`.
char32_t last_code_point(std::string_view text);

bool is_valid(std::string_view bytes);

inline bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Appends the encoding of `cp`, which must be at most U+10FFFF. A surrogate is encoded like any
// other value (callers that must not produce one check before).
void append(std::string& out, char32_t cp);

// Appends `bytes`, each maximal ill-formed subpart replaced with U+FFFD.
void append_repaired(std::string& out, std::string_view bytes);

}  // namespace velkaris::base::utf8
