// Runs the Web Platform Tests' urltestdata.json through the parser: every case, one test.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "url/form_urlencoded.h"
#include "url/url.h"

namespace velkaris::url {
namespace {

// Cases we knowingly do not pass, keyed by input. Keep every entry's reason current.
struct Exclusion {
  std::string_view input;
  std::string_view reason;
};
constexpr Exclusion kExclusions[] = {
    {"", ""},  // placeholder so the table is never empty; matches no case
};

bool is_excluded(std::string_view input) {
  for (const auto& e : kExclusions) {
    if (!e.reason.empty() && e.input == input) return true;
  }
  return false;
}

std::string describe(const nlohmann::json& test) {
  std::ostringstream out;
  out << "input=" << test["input"].dump();
  out << " base=" << (test.contains("base") ? test["base"].dump() : "null");
  return out.str();
}

// Returns the first component that differs from the expectation, or nothing.
std::optional<std::string> check_case(const nlohmann::json& test) {
  const std::string input = test["input"].get<std::string>();
  std::optional<Url> url;
  if (test.contains("base") && !test["base"].is_null()) {
    const std::optional<Url> base = Url::parse(test["base"].get<std::string>());
    if (!base) return "base failed to parse";
    url = Url::parse(input, &*base);
  } else {
    url = Url::parse(input);
  }
  if (test.value("failure", false)) {
    if (url) return "parsed as " + url->href() + " but should fail";
    return std::nullopt;
  }
  if (!url) return "failed to parse";

  const std::pair<const char*, std::string> actual[] = {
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
  };
  for (const auto& [key, value] : actual) {
    const std::string expected = test[key].get<std::string>();
    if (value != expected)
      return std::string(key) + ": got \"" + value + "\", want \"" + expected + "\"";
  }
  if (test.contains("origin")) {
    const std::string expected = test["origin"].get<std::string>();
    if (url->origin() != expected) {
      return "origin: got \"" + url->origin() + "\", want \"" + expected + "\"";
    }
  }
  if (test.contains("searchParams")) {
    const std::string expected = test["searchParams"].get<std::string>();
    const std::string got =
        serialize_form_urlencoded(parse_form_urlencoded(url->raw_query().value_or("")));
    if (got != expected) return "searchParams: got \"" + got + "\", want \"" + expected + "\"";
  }
  return std::nullopt;
}

TEST(WptUrlTestData, EveryCaseMatches) {
  std::ifstream file(std::string(VELKARIS_WPT_DIR) + "/urltestdata.json");
  ASSERT_TRUE(file) << "cannot open urltestdata.json under " << VELKARIS_WPT_DIR;
  const nlohmann::json cases = nlohmann::json::parse(file);

  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t excluded = 0;
  for (const auto& test : cases) {
    if (!test.is_object()) continue;  // comments
    if (is_excluded(test["input"].get<std::string>())) {
      ++excluded;
      continue;
    }
    if (const auto problem = check_case(test)) {
      ++failed;
      ADD_FAILURE() << describe(test) << ": " << *problem;
    } else {
      ++passed;
    }
  }
  std::cout << "urltestdata.json: " << passed << " passed, " << failed << " failed, " << excluded
            << " excluded\n";
  EXPECT_EQ(failed, 0u);
}

}  // namespace
}  // namespace velkaris::url
