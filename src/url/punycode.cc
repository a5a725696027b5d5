#include "url/punycode.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace velkaris::url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;

char digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

}  // namespace

bool append_punycode(std::string& out, std::u32string_view label) {
  std::uint32_t basic = 0;
  for (char32_t c : label) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++basic;
    }
  }
  if (basic > 0) out.push_back('-');
  std::uint32_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint32_t bias = kInitialBias;
  std::uint32_t handled = basic;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  while (handled < label.size()) {
    std::uint32_t m = std::numeric_limits<std::uint32_t>::max();
    for (char32_t c : label) {
      if (c >= n && c < m) m = c;
    }
    delta += static_cast<std::uint64_t>(m - n) * (handled + 1);
    if (delta > kMax) return false;
    n = m;
    for (char32_t c : label) {
      if (c < n && ++delta > kMax) return false;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
        if (q < t) break;
        out.push_back(digit(static_cast<std::uint32_t>(t + (q - t) % (kBase - t))));
        q = (q - t) / (kBase - t);
      }
      out.push_back(digit(static_cast<std::uint32_t>(q)));
      bias = adapt(static_cast<std::uint32_t>(delta), handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return true;
}

bool decode_punycode(std::string_view encoded, std::u32string& out) {
  out.clear();
  const std::size_t delimiter = encoded.rfind('-');
  if (delimiter != std::string_view::npos) {
    for (std::size_t i = 0; i < delimiter; ++i) {
      const auto c = static_cast<unsigned char>(encoded[i]);
      if (c >= 0x80) return false;
      out.push_back(c);
    }
    encoded.remove_prefix(delimiter + 1);
  }
  std::uint64_t n = kInitialN;
  std::uint64_t i = 0;
  std::uint32_t bias = kInitialBias;
  constexpr std::uint64_t kMax = 0x10FFFF;
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  std::size_t pos = 0;
  while (pos < encoded.size()) {
    const std::uint64_t old_i = i;
    std::uint64_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (pos >= encoded.size()) return false;
      const char c = encoded[pos++];
      std::uint32_t d;
      if (c >= 'a' && c <= 'z') {
        d = static_cast<std::uint32_t>(c - 'a');
      } else if (c >= 'A' && c <= 'Z') {
        d = static_cast<std::uint32_t>(c - 'A');
      } else if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0' + 26);
      } else {
        return false;
      }
      i += d * w;
      if (i > kLimit) return false;
      const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
      if (d < t) break;
      w *= kBase - t;
      if (w > kLimit) return false;
    }
    const std::uint64_t length = out.size() + 1;
    bias = adapt(static_cast<std::uint32_t>(i - old_i), static_cast<std::uint32_t>(length),
                 old_i == 0);
    n += i / length;
    if (n > kMax || (n >= 0xD800 && n <= 0xDFFF)) return false;
    i %= length;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  return true;
}

}  // namespace velkaris::url::detail
