// Subcommands of the velkaris-url debugging tool. Each prints to stdout and returns the exit code.
#pragma once

#include <optional>
#include <string_view>

namespace velkaris::url_tool {

// parse INPUT [BASE]: one line of JSON with the URL's components, or {"failure":true} and 1.
int parse_command(std::string_view input, std::optional<std::string_view> base);
// form QUERY: the decoded pairs as a JSON array of [name, value].
int form_command(std::string_view query);
// pattern PATTERN URL: "true" or "false"; an error message on stderr and 2 when PATTERN is invalid.
int pattern_command(std::string_view pattern, std::string_view url);

}  // namespace velkaris::url_tool
