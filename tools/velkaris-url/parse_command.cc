// velkaris-url parse INPUT [BASE]
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands.h"
#include "url/url.h"

namespace velkaris::url_tool {

int parse_command(std::string_view input, std::optional<std::string_view> base) {
  using velkaris::url::Url;
  const std::optional<Url> url = base ? Url::parse(input, *base) : Url::parse(input);
  if (!url) {
    std::cout << R"({"failure":true})" << '\n';
    return 1;
  }
  // Components are valid UTF-8 (the parser repairs its input), so dump() cannot throw.
  const nlohmann::ordered_json out = {
      {"href", url->href()},
      {"protocol", std::string(url->protocol())},
      {"username", std::string(url->username())},
      {"password", std::string(url->password())},
      {"host", std::string(url->host())},
      {"hostname", std::string(url->hostname())},
      {"port", std::string(url->port())},
      {"pathname", std::string(url->pathname())},
      {"search", std::string(url->search())},
      {"hash", std::string(url->hash())},
      {"origin", url->origin()},
  };
  std::cout << out.dump() << '\n';
  return 0;
}

}  // namespace velkaris::url_tool
