/*
 * Reads typed arguments out of a call's JSON payload and words the errors for those that do not
 * fit. The required getters go through find(), which tells a bytes payload from a missing key,
 * then check the JSON type and report a wrong one through mismatch(). The optional getters ask
 * has() first and then use the required getter of the same type, so both kinds accept the same
 * values.
 */
#include "shell/common/json_args.h"

#include <cmath>
#include <limits>

namespace velkaris::shell::bridge {

std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      // dump() adds the quotes and escapes; the replace handler keeps invalid UTF-8 from throwing
      // while an error is being worded.
      return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::discarded:
      break;
  }
  return "unknown value";
}

Error Args::error(std::string_view key, std::string_view reason) const {
  return make_error("invalid args `" + std::string(key) + "` for command `" +
                    std::string(command_) + "`: " + std::string(reason));
}

// For key `count` of command `greet` holding the text x, the result reads: invalid args `count`
// for command `greet`: invalid type: string "x", expected an integer.
Error Args::mismatch(std::string_view key, const Json& found, std::string_view expected) const {
  return error(key,
               "invalid type: " + describe_value(found) + ", expected " + std::string(expected));
}

// A null value counts as absent here, while find() returns it as present.
bool Args::has(std::string_view key) const {
  if (!object_ || !object_->is_object()) return false;
  auto it = object_->find(key);
  return it != object_->end() && !it->is_null();
}

// The pointer leads into the payload itself, so it must not outlive that JSON value.
Result<const Json*> Args::find(std::string_view key) const {
  const std::string k(key);
  const std::string c(command_);
  if (!object_) {
    return error(key, "command " + c + " expected a value for key " + k +
                          " but the IPC call used a bytes payload");
  }
  // A payload that is JSON but not an object has no keys, so each lookup in it ends as a missing
  // key.
  auto it = object_->is_object() ? object_->find(key) : object_->end();
  if (it == object_->end()) return error(key, "command " + c + " missing required key " + k);
  return &*it;
}

Result<std::string> Args::string(std::string_view key) const {
  const Json* found = VELKARIS_TRY(find(key));
  if (!found->is_string()) return mismatch(key, *found, "a string");
  return found->get<std::string>();
}

Result<bool> Args::boolean(std::string_view key) const {
  const Json* found = VELKARIS_TRY(find(key));
  if (!found->is_boolean()) return mismatch(key, *found, "a boolean");
  return found->get<bool>();
}

Result<std::int64_t> Args::integer(std::string_view key) const {
  const Json& v = *VELKARIS_TRY(find(key));
  // is_number_integer() is also true for unsigned values, so these are excluded here and get their
  // range check below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  // An unsigned value above the int64 maximum falls through to the mismatch instead of turning
  // negative in the cast.
  if (v.is_number_unsigned() &&
      v.get<std::uint64_t>() <=
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  // Scripts have only one number type: a whole float is an integer to them.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // 3.0 passes and 3.5 does not. The bound is 2^53, below which a double holds every whole
    // number exactly; it also keeps the cast within range.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0) {
      return static_cast<std::int64_t>(d);
    }
  }
  return mismatch(key, v, "an integer");
}

Result<double> Args::number(std::string_view key) const {
  const Json* found = VELKARIS_TRY(find(key));
  // Integers are accepted too and converted, so very large ones may be rounded to the nearest
  // double.
  if (!found->is_number()) return mismatch(key, *found, "a number");
  return found->get<double>();
}

Result<Json> Args::array(std::string_view key) const {
  const Json* found = VELKARIS_TRY(find(key));
  if (!found->is_array()) return mismatch(key, *found, "a sequence");
  return *found;
}

Result<Json> Args::object(std::string_view key) const {
  const Json* found = VELKARIS_TRY(find(key));
  if (!found->is_object()) return mismatch(key, *found, "a map");
  return *found;
}

// No type check: a null under the key is returned as a value, and only a missing key or a bytes
// payload fails.
Result<Json> Args::value(std::string_view key) const { return *VELKARIS_TRY(find(key)); }

namespace {

// A missing key, a null or a bytes payload gives an empty optional; a value of the wrong type is
// still an error, not an absent argument.
template <class T, class Read>
Result<std::optional<T>> optional_of(const Args& args, std::string_view key, Read read) {
  if (!args.has(key)) return std::optional<T>();
  return std::optional<T>(VELKARIS_TRY(read(key)));
}

}  // namespace

Result<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  return optional_of<std::string>(*this, key, [this](auto k) { return string(k); });
}
Result<std::optional<bool>> Args::optional_boolean(std::string_view key) const {
  return optional_of<bool>(*this, key, [this](auto k) { return boolean(k); });
}
Result<std::optional<std::int64_t>> Args::optional_integer(std::string_view key) const {
  return optional_of<std::int64_t>(*this, key, [this](auto k) { return integer(k); });
}
Result<std::optional<Json>> Args::optional_object(std::string_view key) const {
  return optional_of<Json>(*this, key, [this](auto k) { return object(k); });
}
Result<std::optional<Json>> Args::optional_array(std::string_view key) const {
  return optional_of<Json>(*this, key, [this](auto k) { return array(k); });
}

}  // namespace velkaris::shell::bridge
