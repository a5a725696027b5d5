// velkaris-url: the URL library from the command line, for tests and debugging.
#include <cstdio>
#include <optional>
#include <string_view>

#include "commands.h"

namespace {

int usage() {
  std::fputs(
      "usage: velkaris-url parse INPUT [BASE]\n"
      "       velkaris-url pattern PATTERN URL\n"
      "       velkaris-url form QUERY\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velkaris::url_tool;
  if (argc < 3) return usage();
  const std::string_view command = argv[1];
  if (command == "parse" && (argc == 3 || argc == 4)) {
    return parse_command(argv[2],
                         argc == 4 ? std::optional<std::string_view>(argv[3]) : std::nullopt);
  }
  if (command == "form" && argc == 3) return form_command(argv[2]);
  if (command == "pattern" && argc == 4) return pattern_command(argv[2], argv[3]);
  return usage();
}
