// libFuzzer target: compile the first line as a URL pattern and test the rest as a URL.
#include <cstddef>
#include <cstdint>
#include <string_view>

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

  // The pattern text as a pathname dictionary, which skips the constructor-string parser.
  velkaris::urlpattern::Init init;
  init.pathname = std::string(pattern);
  if (const auto by_parts = UrlPattern::compile(init)) {
    velkaris::urlpattern::Init input_parts;
    input_parts.pathname = std::string(url);
    by_parts->exec(input_parts);
  }
  return 0;
}
