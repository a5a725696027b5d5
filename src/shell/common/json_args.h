// Reading the named arguments of a bridge call. Every error is worded for the page's developer:
// "invalid args `<key>` for command `<name>`: <reason>", the reason saying what was found and
// what was expected ("invalid type: integer `5`, expected a string").
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/common/result.h"

namespace velkaris::shell::bridge {

using Json = nlohmann::json;

// How a JSON value is described in a type mismatch: "integer `5`", "floating point `1.5`",
// "boolean `true`", "string \"x\"", "null", "sequence", "map".
std::string describe_value(const Json& value);

// The arguments of one call: a JSON object, or nothing when the call carried raw bytes.
class Args {
 public:
  Args(std::string_view command, const Json* object) : command_(command), object_(object) {}

  Result<std::string> string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::int64_t> integer(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<Json> array(std::string_view key) const;
  Result<Json> object(std::string_view key) const;
  // Any value at all, null included.
  Result<Json> value(std::string_view key) const;

  // Absent or null: nothing. Present with the wrong type: an error.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<std::optional<std::int64_t>> optional_integer(std::string_view key) const;
  Result<std::optional<Json>> optional_object(std::string_view key) const;
  Result<std::optional<Json>> optional_array(std::string_view key) const;

  bool has(std::string_view key) const;
  std::string_view command() const { return command_; }

  // "invalid args `<key>` for command `<command>`: <reason>".
  Error error(std::string_view key, std::string_view reason) const;

 private:
  // The value under `key`; an error when the call has bytes or the key is missing.
  Result<const Json*> find(std::string_view key) const;
  Error mismatch(std::string_view key, const Json& found, std::string_view expected) const;

  std::string_view command_;
  const Json* object_;
};

}  // namespace velkaris::shell::bridge
