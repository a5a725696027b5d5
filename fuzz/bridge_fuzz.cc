// libFuzzer target for the host bridge's message decoding, argument reading and access check.
// Input: one page-to-host message text, as a page would post it. Whatever it holds, decoding
// must end in a message or an error, and every answer must be a JSON reply the page can read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "client/permission_table.h"
#include "shell/bridge/command.h"
#include "shell/bridge/json_args.h"
#include "shell/bridge/message.h"
#include "shell/bridge/permissions.h"

namespace {

namespace bridge = velkaris::shell::bridge;
using nlohmann::json;

const bridge::PermissionSet& permissions() {
  static const bridge::PermissionSet set = [] {
    auto compiled = bridge::PermissionSet::compile(
        bridge::permission_spec(velkaris::client::kPermissionTable, "https://play.example.com/*"));
    if (!compiled) std::abort();
    return std::move(*compiled);
  }();
  return set;
}

void check_reply(std::optional<std::uint64_t> id, const velkaris::shell::Result<json>& result) {
  const std::string reply = bridge::encode_reply(id, result);
  if (!velkaris::base::utf8::is_valid(reply)) std::abort();
  if (json::parse(reply, nullptr, false).is_discarded()) std::abort();
}

void read_every_argument(const bridge::Message& message) {
  const json* object = std::get_if<json>(&message.payload);
  const bridge::Args args(message.cmd, object);
  if (object == nullptr) {
    if (args.string("name").ok()) std::abort();  // a byte payload has no named values
    return;
  }
  for (const auto& [key, value] : object->items()) {
    (void)bridge::describe_value(value);
    check_reply(message.id, args.string(key).ok() ? velkaris::shell::Result<json>(json(1))
                                                  : args.string(key).error());
    (void)args.boolean(key);
    (void)args.integer(key);
    (void)args.number(key);
    (void)args.optional_array(key);
    (void)args.optional_object(key);
  }
  const velkaris::shell::CommandCall call(message.cmd, message.payload,
                                          velkaris::shell::Responder([](const auto&) {}));
  (void)call.string_arg("name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bridge::Decoded decoded = bridge::decode_message(text);
  if (!decoded.message) {
    if (decoded.error.empty()) std::abort();
    check_reply(decoded.id, velkaris::shell::make_error(decoded.error));
    return 0;
  }
  const bridge::Message& message = *decoded.message;
  read_every_argument(message);
  // The frame address comes from the host, but fuzz it too: the check must never crash.
  std::string url = "https://play.example.com/";
  if (const json* object = std::get_if<json>(&message.payload)) {
    if (auto it = object->find("url"); it != object->end() && it->is_string()) {
      url = it->get<std::string>();
    }
  }
  for (const char* window : {"main", "other"}) {
    (void)permissions().check(bridge::CallSite{message.cmd, window, window, url},
                              bridge::kCustomSchemeLocalOrigin);
  }
  return 0;
}
