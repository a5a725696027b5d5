// The wire format of the host bridge.
//
// Page to host, one JSON object per call:
//   {"id": 7, "cmd": "window|title", "args": {...}}      arguments as a JSON object, or
//   {"id": 7, "cmd": "greet", "bytes": "<base64>"}       a raw byte payload.
// Host to page, one JSON object per reply or event:
//   {"id": 7, "ok": true, "value": <result>}
//   {"id": 7, "ok": false, "error": "<message>"}         "id" is null when it could not be read
//   {"event": "<name>", "listener": 3, "payload": <value>}
// Either side may send several at once as a batch, a JSON array of such objects (at most
// kMaxBatchCalls calls from a page), handled in order as if each had come alone: a page that
// starts many calls at once pays for one delivery each way instead of one per call.
//
// Decoding is bounded: a message over kMaxMessageBytes, nesting deeper than kMaxNestingDepth,
// invalid UTF-8 or anything that is not such an object is rejected with a clear error before
// it reaches any operation. The rejection carries the call's id whenever the message starts
// as the bridge script writes it, so that every call of the page settles, and names the
// command when that follows ("image|from_bytes: message of N bytes exceeds ...").
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/common/result.h"

namespace velkaris::shell::bridge {

inline constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;
inline constexpr int kMaxNestingDepth = 64;
// Call ids are script numbers: integers beyond this lose precision there.
inline constexpr std::uint64_t kMaxCallId = (std::uint64_t{1} << 53) - 1;
inline constexpr std::size_t kMaxBatchCalls = 1000;

struct Message {
  std::uint64_t id = 0;
  std::string cmd;
  // The arguments: a JSON object, or the raw bytes of a byte payload.
  std::variant<nlohmann::json, std::string> payload;
};

struct Decoded {
  std::optional<std::uint64_t> id;  // known as soon as it could be read, for the reply
  std::optional<Message> message;   // set: the message is well formed
  std::string error;                // otherwise: why not
};

Decoded decode_message(std::string_view text);

// Whether `text` is a batch (it starts as a JSON array).
bool is_batch(std::string_view text);
// The top-level elements of the batch `text`, as written and trimmed of white space, for
// decode_message to judge one by one; at most `limit` of them (one more than a caller accepts
// tells it that there were too many). An element the page left empty is an empty view.
std::vector<std::string_view> split_batch(std::string_view text, std::size_t limit);

// JSON text under the size, depth and UTF-8 limits above.
Result<nlohmann::json> parse_bounded_json(std::string_view text);

// The JSON text with every "\\uXXXX" escape of a lone surrogate replaced by "\\ufffd".
std::string replace_lone_surrogates(std::string_view text);
// Deepest nesting of arrays and objects, counting only up to `limit` + 1.
int nesting_depth(std::string_view json_text, int limit);

std::optional<std::string> base64_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);

std::string encode_reply(std::optional<std::uint64_t> id, const Result<nlohmann::json>& result);
std::string encode_event(std::uint64_t listener, std::string_view event,
                         const nlohmann::json& payload);

}  // namespace velkaris::shell::bridge
