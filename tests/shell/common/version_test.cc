#include <gtest/gtest.h>

#include <ostream>

#include "shell/common/config.h"

namespace velkaris::shell {
namespace {

struct VersionCase {
  const char* text;
  bool valid;
  Version expected;
};

// Named by its text: without this GoogleTest prints the case's bytes, its padding among them,
// which nothing ever wrote.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class VersionParseTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionParseTest, Parses) {
  const VersionCase& c = GetParam();
  Result<Version> version = Version::parse(c.text);
  ASSERT_EQ(version.ok(), c.valid)
      << (version.ok() ? version->to_string() : version.error().message);
  if (!c.valid) {
    EXPECT_NE(version.error().message.find(c.text), std::string::npos);
    return;
  }
  EXPECT_EQ(*version, c.expected);
  EXPECT_EQ(version->to_string(), c.text);
}

VersionCase ok(const char* text, Version v) { return {text, true, std::move(v)}; }
VersionCase bad(const char* text) { return {text, false, {}}; }

INSTANTIATE_TEST_SUITE_P(
    Table, VersionParseTest,
    ::testing::Values(ok("1.2.5", {1, 2, 5, "", ""}), ok("0.0.0", {0, 0, 0, "", ""}),
                      ok("2.0.0-rc.1+build.7", {2, 0, 0, "rc.1", "build.7"}),
                      ok("1.0.0-alpha-2.0a", {1, 0, 0, "alpha-2.0a", ""}),
                      ok("1.0.0+007", {1, 0, 0, "", "007"}),
                      ok("1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}),
                      ok("18446744073709551615.0.1", {18446744073709551615ull, 0, 1, "", ""}),
                      bad(""), bad("1"), bad("1.2"), bad("1.2.3.4"), bad("01.2.3"), bad("1.02.3"),
                      bad("1.2.03"), bad("1.2.x"), bad("-1.2.3"), bad("1.2.3-"), bad("1.2.3+"),
                      bad("1.2.3-a..b"), bad("1.2.3-01"), bad("1.2.3-a_b"), bad("1.2.3+b!"),
                      bad("1..3"), bad(" 1.2.3"), bad("18446744073709551616.0.0"),
                      bad("99999999999999999999.0.0")));

}  // namespace
}  // namespace velkaris::shell
