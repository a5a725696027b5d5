#include "urlpattern/group_name.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>

#include "base/utf8.h"

namespace velkaris::urlpattern::detail {
namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
std::uint32_t hex_value(char c) {
  if (c <= '9') return c - '0';
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}

// After "\u" at `pos`: "XXXX" or "{X...}". Advances `pos`; nothing when malformed.
std::optional<char32_t> unicode_escape(std::string_view raw, std::size_t& pos) {
  std::uint32_t value = 0;
  if (pos < raw.size() && raw[pos] == '{') {
    std::size_t digits = 0;
    for (++pos; pos < raw.size() && is_hex(raw[pos]); ++pos, ++digits) {
      value = value * 16 + hex_value(raw[pos]);
      if (value > 0x10FFFF) return std::nullopt;
    }
    if (digits == 0 || pos >= raw.size() || raw[pos] != '}') return std::nullopt;
    ++pos;
    return value;
  }
  if (raw.size() - pos < 4) return std::nullopt;
  for (int i = 0; i < 4; ++i, ++pos) {
    if (!is_hex(raw[pos])) return std::nullopt;
    value = value * 16 + hex_value(raw[pos]);
  }
  return value;
}

bool is_identifier(const std::string& name) {
  static pcre2_code* const identifier = [] {
    constexpr std::string_view kPattern =
        "^[\\p{ID_Start}$_][\\p{ID_Continue}$\\x{200c}\\x{200d}]*$";
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern.data()), kPattern.size(),
                         PCRE2_UTF | PCRE2_DOLLAR_ENDONLY, &error_code, &error_offset, nullptr);
  }();
  if (identifier == nullptr) return false;
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  if (data == nullptr) return false;
  const int rc = pcre2_match(identifier, reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0,
                             0, data, nullptr);
  pcre2_match_data_free(data);
  return rc >= 0;
}

}  // namespace

std::optional<std::string> decode_group_name(std::string_view raw) {
  std::string name;
  for (std::size_t pos = 0; pos < raw.size();) {
    if (raw[pos] != '\\') {
      const base::utf8::Decoded cp = base::utf8::decode(raw, pos);
      if (!cp.well_formed) return std::nullopt;
      name.append(raw.substr(pos, cp.length));
      pos += cp.length;
      continue;
    }
    if (raw.substr(pos, 2) != "\\u") return std::nullopt;
    pos += 2;
    std::optional<char32_t> value = unicode_escape(raw, pos);
    if (!value) return std::nullopt;
    if (*value >= 0xD800 && *value <= 0xDBFF && raw.substr(pos, 2) == "\\u") {
      std::size_t after = pos + 2;
      const std::optional<char32_t> trail = unicode_escape(raw, after);
      if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
        value = 0x10000 + ((*value - 0xD800) << 10) + (*trail - 0xDC00);
        pos = after;
      }
    }
    if (*value >= 0xD800 && *value <= 0xDFFF) return std::nullopt;
    base::utf8::append(name, *value);
  }
  if (name.empty() || !is_identifier(name)) return std::nullopt;
  return name;
}

}  // namespace velkaris::urlpattern::detail
