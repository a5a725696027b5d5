// libFuzzer target: compile the first line as a URL pattern and test the rest as a URL.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "urlpattern/regex.h"
#include "urlpattern/url_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view pattern = input.substr(0, newline);
  const std::string_view url =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  using velkaris::urlpattern::UrlPattern;
  // Exercise both constructor paths and the permission defaults.
  if (const auto compiled = UrlPattern::compile(pattern)) {
    const auto match = compiled->exec(url);
    if (match.has_value() != compiled->test(url)) __builtin_trap();
  }
  if (const auto relative = UrlPattern::compile(pattern, "https://game.example/vlks/")) {
    relative->test(url);
  }
  if (const auto scope = velkaris::urlpattern::compile_scope_pattern(pattern)) scope->test(url);

  // The pattern text as a pathname dictionary, which skips the constructor-string parser, and
  // caseless, which closes classes under case folding.
  velkaris::urlpattern::Init init;
  init.pathname = std::string(pattern);
  velkaris::urlpattern::Init input_parts;
  input_parts.pathname = std::string(url);
  if (const auto by_parts = UrlPattern::compile(init)) by_parts->exec(input_parts);
  if (const auto caseless = UrlPattern::compile(init, {.ignore_case = true})) {
    caseless->exec(input_parts);
  }

  // The pattern text as a whole regular expression: components only hand the engine
  // canonical ASCII text, so class strings, emoji properties, caseless Unicode classes and
  // lookbehind searches see other subjects only here.
  if (velkaris::base::utf8::is_valid(pattern) && velkaris::base::utf8::is_valid(url)) {
    using velkaris::urlpattern::detail::Regex;
    for (const bool ignore_case : {false, true}) {
      if (const auto regex = Regex::compile(pattern, ignore_case, false)) {
        std::vector<std::optional<std::string_view>> captures;
        if (regex->match(url, &captures) && captures.size() != regex->capture_count()) {
          __builtin_trap();
        }
      }
    }
  }
  return 0;
}
