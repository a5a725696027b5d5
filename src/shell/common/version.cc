#include <limits>
#include <string>

#include "shell/common/config.h"

namespace velkaris::shell {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

Error version_error(std::string_view text, std::string_view why) {
  return make_error("invalid version \"" + std::string(text) + "\": " + std::string(why));
}

Result<std::uint64_t> parse_number(std::string_view whole, std::string_view part,
                                   std::string_view name) {
  if (part.empty()) return version_error(whole, "the " + std::string(name) + " number is empty");
  if (!all_digits(part)) {
    return version_error(whole, "the " + std::string(name) + " number is not a number");
  }
  if (part.size() > 1 && part[0] == '0') {
    return version_error(whole, "the " + std::string(name) + " number has a leading zero");
  }
  std::uint64_t value = 0;
  for (char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return version_error(whole, "the " + std::string(name) + " number is too large");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric pre-release identifiers have no leading
// zero since they compare as numbers.
Result<void> check_identifiers(std::string_view whole, std::string_view list, std::string_view name,
                               bool numeric_without_leading_zero) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = list.find('.', start);
    const std::string_view identifier = list.substr(start, dot - start);
    if (identifier.empty()) {
      return version_error(whole, "an identifier of the " + std::string(name) + " is empty");
    }
    for (char c : identifier) {
      if (!is_identifier_char(c)) {
        return version_error(
            whole, "the " + std::string(name) + " holds the character '" + std::string(1, c) + "'");
      }
    }
    if (numeric_without_leading_zero && identifier.size() > 1 && identifier[0] == '0' &&
        all_digits(identifier)) {
      return version_error(
          whole, "a numeric identifier of the " + std::string(name) + " has a leading zero");
    }
    if (dot == std::string_view::npos) return success();
    start = dot + 1;
  }
}

}  // namespace

Result<Version> Version::parse(std::string_view text) {
  std::string_view core = text;
  std::string_view build;
  std::string_view pre_release;
  bool has_build = false;
  bool has_pre_release = false;
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    pre_release = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre_release = true;
  }

  Version version;
  std::uint64_t* const numbers[] = {&version.major, &version.minor, &version.patch};
  const std::string_view names[] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = core.find('.');
    if (i < 2 && dot == std::string_view::npos) {
      return version_error(text, "expected major.minor.patch");
    }
    if (i == 2 && dot != std::string_view::npos) {
      return version_error(text, "more than three version numbers");
    }
    *numbers[i] = VELKARIS_TRY(parse_number(text, core.substr(0, dot), names[i]));
    core = i < 2 ? core.substr(dot + 1) : std::string_view();
  }
  if (has_pre_release) {
    VELKARIS_TRY(check_identifiers(text, pre_release, "pre-release", true));
    version.pre_release = std::string(pre_release);
  }
  if (has_build) {
    VELKARIS_TRY(check_identifiers(text, build, "build metadata", false));
    version.build = std::string(build);
  }
  return version;
}

std::string Version::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) text += "-" + pre_release;
  if (!build.empty()) text += "+" + build;
  return text;
}

}  // namespace velkaris::shell
