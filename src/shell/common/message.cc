#include "shell/common/message.h"

#include <array>

#include "base/utf8.h"

namespace velkaris::shell::bridge {

using Json = nlohmann::json;

namespace {

// Calls `visit(c, i)` for each character of JSON text outside its strings (quotes included),
// until `visit` returns false.
template <class Visit>
void visit_outside_strings(std::string_view text, Visit visit) {
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') in_string = true;
    if (!visit(c, i)) return;
  }
}

}  // namespace

int nesting_depth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  visit_outside_strings(text, [&](char c, std::size_t) {
    if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
    return true;
  });
  return deepest;
}

namespace {

unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

// The code unit of a "\uXXXX" escape at `at`, if there is one.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const unsigned digit = hex_value(text[at + k]);
    if (digit > 15) return std::nullopt;
    unit = unit << 4 | digit;
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string replace_lone_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (!in_string || c != '\\') {
      if (c == '"') in_string = !in_string;
      out.push_back(c);
      ++i;
      continue;
    }
    const std::optional<unsigned> unit = escaped_unit(text, i);
    if (!unit) {  // another escape: copied with the character it escapes
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const std::optional<unsigned> next = escaped_unit(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      out.append("\\ufffd");
    } else {
      out.append(text.substr(i, 6));
    }
    i += 6;
  }
  return out;
}

Result<Json> parse_bounded_json(std::string_view text) {
  if (text.size() > kMaxMessageBytes) {
    return make_error("message of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                      std::to_string(kMaxMessageBytes) + " bytes");
  }
  if (!base::utf8::is_valid(text)) return make_error("message is not valid UTF-8");
  if (nesting_depth(text, kMaxNestingDepth) > kMaxNestingDepth) {
    return make_error("message nests deeper than " + std::to_string(kMaxNestingDepth) + " levels");
  }
  try {
    // Script strings may hold a lone surrogate (text cut inside an emoji), which JSON.stringify
    // writes as an escape; the page gets U+FFFD in its place, as the web platform's own
    // conversions to Unicode do, instead of a refusal.
    if (text.find("\\u") != std::string_view::npos)
      return Json::parse(replace_lone_surrogates(text));
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return make_error(std::string("message is not valid JSON: ") + e.what());
  }
}

bool is_batch(std::string_view text) { return !text.empty() && text.front() == '['; }

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_json_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_json_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string_view> split_batch(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> elements;
  if (!is_batch(text)) return elements;
  std::string_view body = text.substr(1);
  if (!body.empty() && body.back() == ']') body.remove_suffix(1);
  if (trimmed(body).empty()) return elements;
  // Commas outside strings at the array's own level end elements; what is inside them, well
  // formed or not, is each element's own decoding's to judge.
  int depth = 0;
  std::size_t start = 0;
  visit_outside_strings(body, [&](char c, std::size_t i) {
    if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      elements.push_back(trimmed(body.substr(start, i - start)));
      start = i + 1;
    }
    return elements.size() < limit;
  });
  if (elements.size() < limit) elements.push_back(trimmed(body.substr(start)));
  return elements;
}

namespace {

std::optional<std::uint64_t> read_id(const Json& object) {
  auto it = object.find("id");
  // Negative numbers are not unsigned, and ids past kMaxCallId cannot be the page's own.
  if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
  const auto id = it->get<std::uint64_t>();
  if (id > kMaxCallId) return std::nullopt;
  return id;
}

// The bridge script writes every message as {"id":<n>,"cmd":...}: an id at the very start can
// be read even when the rest of the message cannot, so that its call still gets an answer.
std::optional<std::uint64_t> leading_id(std::string_view text) {
  constexpr std::string_view kPrefix = "{\"id\":";
  if (!text.starts_with(kPrefix)) return std::nullopt;
  std::size_t i = kPrefix.size();
  std::uint64_t id = 0;
  const std::size_t first = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (i - first >= 16) return std::nullopt;  // past kMaxCallId's 16 digits
    id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  const std::size_t digits = i - first;
  if (digits == 0 || (digits > 1 && text[first] == '0') || id > kMaxCallId) return std::nullopt;
  if (i >= text.size() || (text[i] != ',' && text[i] != '}')) return std::nullopt;
  return id;
}

// The command name right after the leading id, as the bridge script writes it
// ({"id":<n>,"cmd":"<name>",...}), when it is a plain operation name: the rejection of a
// message that cannot be decoded names the operation the page called.
std::optional<std::string_view> leading_command(std::string_view text) {
  constexpr std::string_view kKey = ",\"cmd\":\"";
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.substr(comma, kKey.size()) != kKey) {
    return std::nullopt;
  }
  const std::size_t start = comma + kKey.size();
  constexpr std::size_t kLongest = 128;
  for (std::size_t i = start; i < text.size() && i - start <= kLongest; ++i) {
    const char c = text[i];
    if (c == '"') {
      if (i == start) return std::nullopt;
      return text.substr(start, i - start);
    }
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '|' || c == '_' || c == '-' || c == '.' || c == ':';
    if (!plain) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Decoded decode_message(std::string_view text) {
  Decoded decoded;
  Result<Json> parsed = parse_bounded_json(text);
  if (!parsed) {
    decoded.id = leading_id(text);
    decoded.error = parsed.error().message;
    if (decoded.id) {
      if (auto command = leading_command(text)) {
        decoded.error = std::string(*command) + ": " + decoded.error;
      }
    }
    return decoded;
  }
  const Json& object = *parsed;
  if (!object.is_object()) {
    decoded.error = "message is not a JSON object";
    return decoded;
  }
  decoded.id = read_id(object);
  if (!decoded.id) {
    decoded.error = "message has no call id (a non-negative integer \"id\")";
    return decoded;
  }
  auto cmd = object.find("cmd");
  if (cmd == object.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    decoded.error = "message has no command name (a non-empty string \"cmd\")";
    return decoded;
  }
  Message message;
  message.id = *decoded.id;
  message.cmd = cmd->get<std::string>();
  auto args = object.find("args");
  auto bytes = object.find("bytes");
  if (args != object.end() && bytes != object.end()) {
    decoded.error = "message has both \"args\" and \"bytes\"";
    return decoded;
  }
  if (bytes != object.end()) {
    std::optional<std::string> raw =
        bytes->is_string() ? base64_decode(bytes->get_ref<const std::string&>()) : std::nullopt;
    if (!raw) {
      decoded.error = "message \"bytes\" is not a base64 string";
      return decoded;
    }
    message.payload = std::move(*raw);
  } else if (args == object.end() || args->is_null()) {
    message.payload = Json::object();
  } else if (args->is_object()) {
    message.payload = std::move(*args);
  } else {
    decoded.error =
        "message \"args\" must be a JSON object, not a " + std::string(args->type_name());
    return decoded;
  }
  decoded.message = std::move(message);
  return decoded;
}

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  std::array<int, 256> value{};
  value.fill(-1);
  for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) {
    value[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int>(i);
  }
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int quad[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        quad[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after padding
      quad[k] = value[static_cast<unsigned char>(c)];
      if (quad[k] < 0) return std::nullopt;
    }
    const unsigned triple = (static_cast<unsigned>(quad[0]) << 18) |
                            (static_cast<unsigned>(quad[1]) << 12) |
                            (static_cast<unsigned>(quad[2]) << 6) | static_cast<unsigned>(quad[3]);
    out.push_back(static_cast<char>((triple >> 16) & 0xFF));
    if (padding < 2) out.push_back(static_cast<char>((triple >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(triple & 0xFF));
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned triple = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) triple |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) triple |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kBase64Alphabet[(triple >> 18) & 0x3F]);
    out.push_back(kBase64Alphabet[(triple >> 12) & 0x3F]);
    out.push_back(i + 1 < bytes.size() ? kBase64Alphabet[(triple >> 6) & 0x3F] : '=');
    out.push_back(i + 2 < bytes.size() ? kBase64Alphabet[triple & 0x3F] : '=');
  }
  return out;
}

namespace {

// Host texts (file names, titles) may hold bytes that are not UTF-8; the page gets U+FFFD.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string encode_reply(std::optional<std::uint64_t> id, const Result<Json>& result) {
  Json reply = Json::object();
  reply["id"] = id ? Json(*id) : Json(nullptr);
  reply["ok"] = result.ok();
  if (result.ok()) {
    reply["value"] = *result;
  } else {
    reply["error"] = result.error().message;
  }
  return dump(reply);
}

std::string encode_event(std::uint64_t listener, std::string_view event, const Json& payload) {
  Json message = Json::object();
  message["event"] = std::string(event);
  message["listener"] = listener;
  message["payload"] = payload;
  return dump(message);
}

}  // namespace velkaris::shell::bridge
