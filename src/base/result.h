// Failures as values: a Result holds either what an operation produced or an Error saying why it
// failed. Nothing in the program throws across a library boundary; every fallible operation
// returns one of these.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace velkaris::base {

// Why an operation failed, worded for whoever has to act on it (a page's developer, the author
// of a pattern, a crash report).
struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The value, or `fallback` when this is an error.
  T value_or(T fallback) const { return ok() ? std::get<0>(state_) : std::move(fallback); }

  const Error& error() const& {
    assert(!ok());
    return std::get<1>(state_);
  }
  // By value, so that passing on the error of a temporary never leaves a dangling reference.
  Error error() && {
    assert(!ok());
    return std::get<1>(std::move(state_));
  }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

  // Nothing to take; present so that generic code (VELKARIS_TRY) treats every Result alike.
  void value() const { assert(ok_); }

  const Error& error() const& {
    assert(!ok_);
    return error_;
  }
  Error error() && {
    assert(!ok_);
    return std::move(error_);
  }

 private:
  Error error_;
  bool ok_ = true;
};

inline Result<void> success() { return {}; }
inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace velkaris::base

// Ends the enclosing function with the error of a failed Result; otherwise yields its value
// (nothing for Result<void>), so it serves as a statement and as an initialiser alike:
//
//   VELKARIS_TRY(window.show());
//   std::string title = VELKARIS_TRY(window.title());
//
// The enclosing function must return a Result (of any type). A GNU statement expression, which
// GCC, Clang and mingw-w64 all accept; __extension__ keeps -Wpedantic quiet about it.
#define VELKARIS_TRY(expr)                                                          \
  __extension__({                                                                   \
    auto velkaris_try_result_ = (expr);                                             \
    if (!velkaris_try_result_.ok()) return std::move(velkaris_try_result_).error(); \
    std::move(velkaris_try_result_).value();                                        \
  })
