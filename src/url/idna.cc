#include "url/idna.h"

#include <idn2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "base/utf8.h"
#include "url/idn2_library.h"
#include "url/punycode.h"

namespace velkaris::url::detail {
namespace {

bool is_forbidden_domain_byte(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#':
    case '%':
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

// Punycode costs time proportional to length times distinct code points, so labels that need
// it are refused past these sizes instead of stalling (libidn2 included); DNS caps labels at 63
// bytes, so no real host comes near.
constexpr std::size_t kMaxSlowPathLabel = 1024;
constexpr std::size_t kMaxIdnaLabelBytes = 4 * kMaxSlowPathLabel;

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') &&
         (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-';
}

// ASCII domains without punycode labels only need lowercasing; this skips libidn2 for them.
bool is_plain_ascii_domain(std::string_view domain) {
  std::size_t label_start = 0;
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i == domain.size() || domain[i] == '.') {
      if (starts_with_ace_prefix(domain.substr(label_start, i - label_start))) return false;
      label_start = i + 1;
    } else if (static_cast<unsigned char>(domain[i]) >= 0x80) {
      return false;
    }
  }
  return true;
}

struct CodePointRange {
  char32_t first;
  char32_t last;
};

constexpr CodePointRange kSymbolRanges[] = {
#include "url/idna_symbol_ranges.inc"
};

bool is_uts46_only_valid(char32_t c) {
  const auto it = std::upper_bound(std::begin(kSymbolRanges), std::end(kSymbolRanges), c,
                                   [](char32_t v, const CodePointRange& r) { return v < r.first; });
  return it != std::begin(kSymbolRanges) && c <= std::prev(it)->last;
}

// libidn2 does UTS #46 mapping but then also enforces IDNA2008 rules that browsers skip.
int idn2_to_ascii(const std::string& input, std::string& out) {
  char* result = nullptr;
  const int rc =
      idn2_to_ascii_8z_call(input.c_str(), &result, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  if (rc == IDN2_OK) out = result;
  free_idn2_output(result);
  return rc;
}

// Errors that come from IDNA2008 rules browsers do not apply (symbols, hyphen placement, DNS
// lengths, and Punycode those would produce); others (bidi, joiners, mapping) are final.
bool is_idna2008_only_error(int rc) {
  switch (rc) {
    case IDN2_DISALLOWED:
    case IDN2_HYPHEN_STARTEND:
    case IDN2_2HYPHEN:
    case IDN2_TOO_BIG_LABEL:
    case IDN2_TOO_BIG_DOMAIN:
    case IDN2_PUNYCODE_BAD_INPUT:
    case IDN2_PUNYCODE_BIG_OUTPUT:
    case IDN2_PUNYCODE_OVERFLOW:
    case IDN2_INVALID_NONTRANSITIONAL:  // what libidn2 reports for an "xn--" label it rejects
      return true;
    default:
      return false;
  }
}

// Maps one code point through libidn2 on its own, so that IDNA2008 context rules between
// code points (hyphen placement, label length) do not apply.
bool map_code_point(char32_t c, std::u32string& out) {
  std::string single;
  base::utf8::append(single, c);
  std::string ascii;
  if (idn2_to_ascii(single, ascii) != IDN2_OK) return false;
  if (!starts_with_ace_prefix(ascii)) {
    for (char a : ascii) out.push_back(static_cast<unsigned char>(a));
    return true;
  }
  std::u32string decoded;
  if (!decode_punycode(std::string_view(ascii).substr(4), decoded)) return false;
  out += decoded;
  return true;
}

bool to_ascii_by_code_point(std::string_view domain, std::string& out, bool allow_ace);

// An ASCII label with the "xn--" prefix must decode to a non-ASCII label that encodes back to
// exactly the same ASCII (which rules out unmapped, unnormalised or disallowed content).
bool is_valid_ace_label(std::string_view label) {
  if (label.size() > kMaxSlowPathLabel) return false;
  std::u32string decoded;
  if (!decode_punycode(label.substr(4), decoded)) return false;
  if (std::all_of(decoded.begin(), decoded.end(), [](char32_t c) { return c < 0x80; })) {
    return false;
  }
  std::string unicode;
  for (char32_t c : decoded) base::utf8::append(unicode, c);
  std::string again;
  const int rc = idn2_to_ascii(unicode, again);
  if (rc != IDN2_OK && (!is_idna2008_only_error(rc) ||
                        !to_ascii_by_code_point(unicode, again, /*allow_ace=*/false))) {
    return false;
  }
  return again == label;
}

// The slow path for domains libidn2 refuses only for IDNA2008 reasons (symbols, hyphens,
// lengths, Punycode with symbols): map code point by code point, then encode each non-ASCII
// label ourselves. Bidi and joiner rules are not rechecked here.
bool to_ascii_by_code_point(std::string_view domain, std::string& out, bool allow_ace) {
  std::u32string mapped;
  for (char32_t c : base::utf8::decode_all(domain)) {
    if (c < 0x80) {
      mapped.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) {
      mapped.push_back('.');
    } else if (is_uts46_only_valid(c)) {
      mapped.push_back(c);
    } else if (!map_code_point(c, mapped)) {
      return false;
    }
  }
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = mapped.find(U'.', start);
    const std::u32string_view label =
        std::u32string_view(mapped).substr(start, dot == std::u32string::npos ? dot : dot - start);
    const bool ascii = std::all_of(label.begin(), label.end(), [](char32_t c) { return c < 0x80; });
    if (!ascii && label.size() >= 4 && label.substr(0, 4) == U"xn--") return false;
    if (ascii) {
      const std::string text(label.begin(), label.end());
      if (starts_with_ace_prefix(text) && (!allow_ace || !is_valid_ace_label(text))) return false;
      out += text;
    } else {
      if (label.size() > kMaxSlowPathLabel) return false;
      // Let libidn2 judge the label on its own, so bidi and joiner rules still apply to it.
      std::string utf8;
      for (char32_t c : label) base::utf8::append(utf8, c);
      std::string encoded;
      const int rc = idn2_to_ascii(utf8, encoded);
      if (rc == IDN2_OK && encoded.find('.') == std::string::npos) {
        out += encoded;
      } else if (rc == IDN2_OK || is_idna2008_only_error(rc)) {
        out += "xn--";
        if (!append_punycode(out, label)) return false;
      } else {
        return false;
      }
    }
    if (dot == std::u32string::npos) break;
    out.push_back('.');
    start = dot + 1;
  }
  return true;
}

// True when some label that needs IDNA work (non-ASCII, or "xn--") is beyond the size limit.
// Besides ".", the full stops that UTS #46 maps to "." end labels too.
bool has_oversized_idna_label(std::string_view domain) {
  std::size_t start = 0;
  bool non_ascii = false;
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    std::size_t dot_length = 0;
    if (i == domain.size() || domain[i] == '.') {
      dot_length = 1;
    } else if (domain.substr(i, 3) == "\xE3\x80\x82" || domain.substr(i, 3) == "\xEF\xBC\x8E" ||
               domain.substr(i, 3) == "\xEF\xBD\xA1") {
      dot_length = 3;
    }
    if (dot_length == 0) {
      non_ascii = non_ascii || static_cast<unsigned char>(domain[i]) >= 0x80;
      continue;
    }
    const std::string_view label = domain.substr(start, i - start);
    if ((non_ascii || starts_with_ace_prefix(label)) && label.size() > kMaxIdnaLabelBytes) {
      return true;
    }
    non_ascii = false;
    i += dot_length - 1;
    start = i + 1;
  }
  return false;
}

// libidn2 accepts a non-ASCII label that itself starts with "xn--" and encodes it; browsers
// refuse it. Such a label decodes back to something starting with "xn--".
bool has_ace_label_hiding_ace_prefix(std::string_view ascii) {
  std::size_t start = 0;
  while (start <= ascii.size()) {
    std::size_t dot = ascii.find('.', start);
    if (dot == std::string_view::npos) dot = ascii.size();
    const std::string_view label = ascii.substr(start, dot - start);
    if (starts_with_ace_prefix(label)) {
      std::u32string decoded;
      if (!decode_punycode(label.substr(4), decoded)) return true;
      if (decoded.size() >= 4 && decoded.substr(0, 4) == U"xn--") return true;
    }
    start = dot + 1;
  }
  return false;
}

bool to_ascii_with_idn2(std::string_view domain, std::string& out) {
  if (has_oversized_idna_label(domain)) return false;
  const int rc = idn2_to_ascii(std::string(domain), out);
  if (rc == IDN2_OK) return !has_ace_label_hiding_ace_prefix(out);
  return is_idna2008_only_error(rc) && to_ascii_by_code_point(domain, out, /*allow_ace=*/true);
}

}  // namespace

bool domain_to_ascii(std::string_view domain, std::string& out) {
  out.clear();
  if (is_plain_ascii_domain(domain)) {
    out.reserve(domain.size());
    for (char c : domain) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  } else if (!to_ascii_with_idn2(domain, out)) {
    return false;
  }
  if (out.empty()) return false;
  for (char c : out) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace velkaris::url::detail
