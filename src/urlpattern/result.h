// Value-or-error return type of the URL pattern library, which never throws.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velkaris::urlpattern {

// Why compiling (or canonicalising) failed, worded for the author of the pattern.
struct Error {
  std::string message;
};

// Holds either a T or an Error. Check ok() before value(); error() is valid only when !ok().
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(state_).message; }
  Error take_error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace velkaris::urlpattern
