#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace velkaris::base::utf8 {
namespace {

constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

}  // namespace

Decoded decode(std::string_view text, std::size_t offset) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char lead = p[offset];
  if (lead < 0x80) return {lead, 1, true};
  std::size_t needed;
  char32_t value;
  // The range of the byte after the lead is narrower for a few leads: that is what rules out
  // overlong forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4) without decoding
  // first, and what makes the ill-formed subpart end at the first byte that cannot follow.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {kReplacementCharacter, 1, false};
  }
  for (std::size_t seen = 1; seen <= needed; ++seen) {
    if (offset + seen >= n) return {kReplacementCharacter, seen, false};
    const unsigned char b = p[offset + seen];
    if (b < lower || b > upper) return {kReplacementCharacter, seen, false};
    value = (value << 6) | (b & 0x3F);
    lower = 0x80;
    upper = 0xBF;
  }
  return {value, needed + 1, true};
}

std::u32string decode_all(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    out.push_back(d.value);
    i += d.length;
  }
  return out;
}

char32_t last_code_point(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return decode(text, start).value;
}

bool is_valid(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  // ASCII eight bytes at a time: URLs and bridge messages are mostly ASCII.
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode(bytes, i);
    if (!d.well_formed) return false;
    i += d.length;
  }
  return true;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void append_repaired(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  // Well-formed runs are copied in one piece rather than code point by code point.
  std::size_t run_start = 0;
  while (i < n) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode(bytes, i);
    if (!d.well_formed) {
      out.append(bytes.substr(run_start, i - run_start));
      out.append(kReplacementBytes);
      run_start = i + d.length;
    }
    i += d.length;
  }
  out.append(bytes.substr(run_start));
}

}  // namespace velkaris::base::utf8
