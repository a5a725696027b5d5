// velkaris-url pattern PATTERN URL
#include <cstdio>
#include <string>

#include "commands.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::url_tool {

// Exit code 0 for both answers: "false" is a result, not a failure.
int pattern_command(std::string_view pattern, std::string_view url) {
  const auto compiled = urlpattern::UrlPattern::compile(pattern);
  if (!compiled) {
    std::fprintf(stderr, "velkaris-url: invalid pattern: %s\n", compiled.error().message.c_str());
    return 2;
  }
  // An unparsable URL is simply not matched.
  std::puts(compiled->test(url) ? "true" : "false");
  return 0;
}

}  // namespace velkaris::url_tool
