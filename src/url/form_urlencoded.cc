#include "url/form_urlencoded.h"

#include <cstddef>

#include "base/utf8.h"
#include "url/percent_encode.h"

namespace velkaris::url {
namespace {

// Turns "+" into a space and percent-decodes in one pass, then repairs invalid UTF-8.
std::string decode_form_piece(std::string_view piece) {
  std::string bytes;
  bytes.reserve(piece.size());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < piece.size() && detail::is_ascii_hex_digit(piece[i + 1]) &&
               detail::is_ascii_hex_digit(piece[i + 2])) {
      bytes.push_back(static_cast<char>(detail::hex_value(piece[i + 1]) * 16 +
                                        detail::hex_value(piece[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  if (base::utf8::is_valid(bytes)) return bytes;
  std::string repaired;
  repaired.reserve(bytes.size() + 8);
  base::utf8::append_repaired(repaired, bytes);
  return repaired;
}

void append_form_encoded(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == ' ') {
      out.push_back('+');
    } else {
      detail::append_percent_encoded_byte(out, static_cast<unsigned char>(c),
                                          detail::EncodeSet::kFormUrlencoded);
    }
  }
}

}  // namespace

std::vector<NameValue> parse_form_urlencoded(std::string_view input) {
  std::vector<NameValue> pairs;
  while (!input.empty()) {
    const std::size_t amp = input.find('&');
    const std::string_view piece = input.substr(0, amp);
    input = amp == std::string_view::npos ? std::string_view() : input.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(decode_form_piece(piece), std::string());
    } else {
      pairs.emplace_back(decode_form_piece(piece.substr(0, eq)),
                         decode_form_piece(piece.substr(eq + 1)));
    }
  }
  return pairs;
}

std::string serialize_form_urlencoded(const std::vector<NameValue>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    append_form_encoded(out, name);
    out.push_back('=');
    append_form_encoded(out, value);
  }
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && detail::is_ascii_hex_digit(input[i + 1]) &&
        detail::is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(detail::hex_value(input[i + 1]) * 16 +
                                      detail::hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace velkaris::url
