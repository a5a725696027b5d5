// velkaris-url form QUERY
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "url/form_urlencoded.h"

namespace velkaris::url_tool {

int form_command(std::string_view query) {
  nlohmann::json pairs = nlohmann::json::array();
  for (const auto& [name, value] : velkaris::url::parse_form_urlencoded(query)) {
    pairs.push_back(nlohmann::json::array({name, value}));
  }
  std::cout << pairs.dump() << '\n';
  return 0;
}

}  // namespace velkaris::url_tool
