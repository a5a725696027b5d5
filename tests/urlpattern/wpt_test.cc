// Runs the web platform's URL pattern conformance data (urlpatterntestdata.json).
//
// The argument shapes the C++ API rejects at compile time (see conformance_runner.h) are
// checked by the static_asserts below.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "conformance_runner.h"
#include "url/url.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern {
namespace {

using nlohmann::json;

template <typename I>
concept CompilesWithBase = requires(I init, std::string_view base) {
  UrlPattern::compile(init, base);
};
template <typename O>
concept CompilesWithOptionsThenBase = requires(std::string_view pattern, O options,
                                               std::string_view base) {
  UrlPattern::compile(pattern, options, base);
};
template <typename I>
concept MatchesWithBase = requires(const UrlPattern& p, I input, std::string_view base) {
  p.test(input, base);
  p.exec(input, base);
};
static_assert(!CompilesWithBase<Init>);
static_assert(!CompilesWithOptionsThenBase<Options>);
static_assert(!MatchesWithBase<Init>);
static_assert(MatchesWithBase<std::string_view>);

// Entries not run, keyed by the JSON of their "pattern" and "inputs", with the reason.
struct Exclusion {
  const char* pattern;
  const char* inputs;
  const char* reason;
};
// Empty: every entry runs. Add {pattern JSON, inputs JSON, reason} rows here when an entry
// needs behaviour PCRE2 cannot provide.
constexpr std::array<Exclusion, 0> kExclusions{};

bool is_excluded(const json& entry, std::string* reason) {
  const std::string pattern = entry.at("pattern").dump();
  const std::string inputs = entry.contains("inputs") ? entry.at("inputs").dump() : "";
  for (const Exclusion& e : kExclusions) {
    if (pattern == e.pattern && inputs == e.inputs) {
      *reason = e.reason;
      return true;
    }
  }
  return false;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(UrlPatternConformance, WebPlatformTestData) {
  const std::string path = std::string(VELKARIS_WPT_DIR) + "/urlpatterntestdata.json";
  const std::string text = read_file(path);
  ASSERT_FALSE(text.empty()) << "cannot read " << path;
  const json data = testing::parse_conformance_data(text);
  int passed = 0;
  int failed = 0;
  int excluded = 0;
  for (const json& entry : data) {
    std::string reason;
    if (is_excluded(entry, &reason)) {
      ++excluded;
      continue;
    }
    const std::string problem = testing::run_conformance_entry(entry);
    if (problem.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "pattern " << entry.at("pattern").dump() << " inputs "
                    << entry.value("inputs", json::array()).dump() << ": " << problem;
    }
  }
  std::printf("urlpatterntestdata.json: %d passed, %d failed, %d excluded\n", passed, failed,
              excluded);
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace velkaris::urlpattern
