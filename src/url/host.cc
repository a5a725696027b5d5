#include "url/host.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/utf8.h"
#include "url/form_urlencoded.h"
#include "url/idna.h"
#include "url/percent_encode.h"

namespace velkaris::url::detail {
namespace {

using Ipv6 = std::array<std::uint16_t, 8>;

bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One dotted part of an IPv4 address in decimal, octal ("0" prefix) or hex ("0x" prefix).
// Values past 2^32 saturate: the caller only needs to know they are too large.
bool parse_ipv4_number(std::string_view s, std::uint64_t& value) {
  if (s.empty()) return false;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  value = 0;
  for (char c : s) {
    int digit;
    if (radix == 16) {
      if (!is_ascii_hex_digit(c)) return false;
      digit = hex_value(c);
    } else {
      if (!is_digit(c) || c - '0' >= radix) return false;
      digit = c - '0';
    }
    value = value * radix + digit;
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;
  }
  return true;
}

// A domain whose last non-empty label is numeric goes to the IPv4 parser (and may then fail).
bool ends_in_a_number(std::string_view s) {
  if (!s.empty() && s.back() == '.') {
    s.remove_suffix(1);
    if (s.empty()) return false;
  }
  const std::size_t dot = s.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_digit(c);
  if (all_digits) return true;
  std::uint64_t ignored;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         parse_ipv4_number(last, ignored);
}

bool parse_ipv4(std::string_view s, std::uint32_t& address) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  while (true) {
    if (count == 4) return false;
    const std::size_t dot = s.find('.');
    if (!parse_ipv4_number(s.substr(0, dot), numbers[count])) return false;
    ++count;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return false;
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (1ull << (8 * (5 - count)))) return false;
  std::uint64_t result = last;
  for (std::size_t i = 0; i + 1 < count; ++i) result += numbers[i] << (8 * (3 - i));
  address = static_cast<std::uint32_t>(result);
  return true;
}

void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
}

bool parse_ipv6(std::string_view s, Ipv6& address) {
  address.fill(0);
  std::size_t piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = s.size();
  auto at = [&](std::size_t i) { return i < n ? s[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return false;
    p += 2;
    ++piece;
    compress = static_cast<int>(piece);
  }
  while (p < n) {
    if (piece == 8) return false;
    if (s[p] == ':') {
      if (compress != -1) return false;
      ++p;
      ++piece;
      compress = static_cast<int>(piece);
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n && is_ascii_hex_digit(s[p])) {
      value = value * 16 + hex_value(s[p]);
      ++p;
      ++length;
    }
    if (p < n && s[p] == '.') {
      if (length == 0) return false;
      p -= length;
      if (piece > 6) return false;
      int numbers_seen = 0;
      while (p < n) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (s[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return false;
          }
        }
        if (p >= n || !is_digit(s[p])) return false;
        while (p < n && is_digit(s[p])) {
          const int number = s[p] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return false;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return false;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return false;
      break;
    }
    if (p < n && s[p] == ':') {
      ++p;
      if (p >= n) return false;
    } else if (p < n) {
      return false;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress != -1) {
    std::size_t swaps = piece - static_cast<std::size_t>(compress);
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[static_cast<std::size_t>(compress) + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return false;
  }
  return true;
}

void append_ipv6(std::string& out, const Ipv6& address) {
  // The first longest run of two or more zero pieces becomes "::".
  int compress = -1;
  int best = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('[');
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      out.append(i == 0 ? "::" : ":");
      i += best - 1;
      continue;
    }
    const std::uint16_t v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (v >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

}  // namespace

bool parse_host(std::string_view input, bool special, std::string& out) {
  if (!input.empty() && input[0] == '[') {
    if (input.size() < 2 || input.back() != ']') return false;
    Ipv6 address;
    if (!parse_ipv6(input.substr(1, input.size() - 2), address)) return false;
    append_ipv6(out, address);
    return true;
  }
  if (!special) {
    for (char c : input) {
      if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return false;
    }
    append_percent_encoded(out, input, EncodeSet::kC0Control);
    return true;
  }
  std::string ascii;
  if (input.find('%') == std::string_view::npos && base::utf8::is_valid(input)) {
    if (!domain_to_ascii(input, ascii)) return false;
  } else {
    const std::string decoded = percent_decode(input);
    std::string domain;
    base::utf8::append_repaired(domain, decoded);
    if (!domain_to_ascii(domain, ascii)) return false;
  }
  if (ends_in_a_number(ascii)) {
    std::uint32_t address;
    if (!parse_ipv4(ascii, address)) return false;
    append_ipv4(out, address);
    return true;
  }
  out += ascii;
  return true;
}

}  // namespace velkaris::url::detail
