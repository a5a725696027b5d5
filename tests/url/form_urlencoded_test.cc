#include "url/form_urlencoded.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velkaris::url {
namespace {

struct FormCase {
  std::string input;
  std::vector<NameValue> pairs;
};

// Named by its input: without this GoogleTest prints the case's bytes, a string's unused
// inline buffer among them, which nothing ever wrote.
void PrintTo(const FormCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class FormParse : public testing::TestWithParam<FormCase> {};

TEST_P(FormParse, YieldsPairsInOrder) {
  EXPECT_EQ(parse_form_urlencoded(GetParam().input), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormParse,
    testing::Values(FormCase{"is_client=1&domain=s12", {{"is_client", "1"}, {"domain", "s12"}}},
                    FormCase{"domain=%7312", {{"domain", "s12"}}},
                    FormCase{"domain=S12s", {{"domain", "S12s"}}},
                    FormCase{"a&&b=", {{"a", ""}, {"b", ""}}}, FormCase{"&&&", {}},
                    FormCase{"a=b=c", {{"a", "b=c"}}}, FormCase{"=x", {{"", "x"}}},
                    FormCase{"+%20+", {{"   ", ""}}}, FormCase{"a%2Bb=c+d", {{"a+b", "c d"}}},
                    // Malformed escapes stay as written.
                    FormCase{"a=%zz%4", {{"a", "%zz%4"}}},
                    FormCase{"a=%FF", {{"a", "\xEF\xBF\xBD"}}},
                    // A truncated sequence is one maximal subpart: one U+FFFD, then the rest as is.
                    FormCase{"a=%E4%BDx", {{"a", "\xEF\xBF\xBDx"}}},
                    FormCase{"a=%E4%BD", {{"a", "\xEF\xBF\xBD"}}},
                    // Two lone bytes are two subparts; an overlong lead is rejected byte by byte.
                    FormCase{"a=%FF%FE", {{"a", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
                    FormCase{"a=%C0%80", {{"a", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
                    FormCase{"a=%ED%A0%80", {{"a", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
                    FormCase{"k=%E4%BD%A0", {{"k", "\xE4\xBD\xA0"}}}, FormCase{"", {}}));

TEST(FormSerialize, RoundTripsThroughTheParser) {
  const std::vector<NameValue> pairs = {{"a b", "c&d=e"}, {"\xE4\xBD\xA0", "~*-._"}};
  const std::string text = serialize_form_urlencoded(pairs);
  EXPECT_EQ(text, "a+b=c%26d%3De&%E4%BD%A0=%7E*-._");
  EXPECT_EQ(parse_form_urlencoded(text), pairs);
}

TEST(PercentDecode, DecodesOnlyWellFormedEscapes) {
  EXPECT_EQ(percent_decode("%41%4a%4A"), "AJJ");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%g1%%41"), "%g1%A");
  EXPECT_EQ(percent_decode("a+b"), "a+b");
  EXPECT_EQ(percent_decode("%FF%00"), std::string("\xFF\0", 2));
}

}  // namespace
}  // namespace velkaris::url
