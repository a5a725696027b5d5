// Cases in the conformance data format for behaviour the shared data does not reach yet: port
// patterns without a protocol, caseless properties, and the regexp syntax added with the "v"
// flag (named groups, varying lookbehinds, class strings, properties of strings).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "conformance_runner.h"

namespace velkaris::urlpattern {
namespace {

// Port text is canonicalised without a scheme unless the pattern gives a protocol, so only a
// protocol's own default port is dropped.
constexpr const char* kPortCases = R"json([
  {"pattern": ["http://example.com:443/*"], "inputs": ["http://example.com:80/x"],
   "expected_obj": {"protocol": "http", "hostname": "example.com", "port": "443",
                    "pathname": "/*"},
   "expected_match": null},
  {"pattern": ["http://example.com:443/*"], "inputs": ["http://example.com:443/x"],
   "expected_obj": {"protocol": "http", "hostname": "example.com", "port": "443",
                    "pathname": "/*"},
   "expected_match": {"protocol": {"input": "http", "groups": {}},
                      "hostname": {"input": "example.com", "groups": {}},
                      "port": {"input": "443", "groups": {}},
                      "pathname": {"input": "/x", "groups": {"0": "x"}}}},
  {"pattern": ["ws://example.com:443/*"], "inputs": ["ws://example.com:443/x"],
   "expected_obj": {"protocol": "ws", "hostname": "example.com", "port": "443",
                    "pathname": "/*"},
   "expected_match": {"protocol": {"input": "ws", "groups": {}},
                      "hostname": {"input": "example.com", "groups": {}},
                      "port": {"input": "443", "groups": {}},
                      "pathname": {"input": "/x", "groups": {"0": "x"}}}},
  {"pattern": ["https://example.com:443/*"], "inputs": ["https://example.com/x"],
   "expected_obj": {"protocol": "https", "hostname": "example.com", "port": "",
                    "pathname": "/*"},
   "expected_match": {"protocol": {"input": "https", "groups": {}},
                      "hostname": {"input": "example.com", "groups": {}},
                      "port": {"input": "", "groups": {}},
                      "pathname": {"input": "/x", "groups": {"0": "x"}}}},
  {"pattern": [{"port": "443"}], "inputs": [{"port": "443"}],
   "expected_obj": {"port": "443"},
   "expected_match": {"port": {"input": "443", "groups": {}}}},
  {"pattern": [{"port": "443"}], "inputs": ["https://example.com:443/"],
   "expected_match": null},
  {"pattern": [{"port": "*443"}], "inputs": [{"port": "8443"}],
   "expected_obj": {"port": "*443"},
   "expected_match": {"port": {"input": "8443", "groups": {"0": "8"}}}},
  {"pattern": [{"port": "(80|443)"}], "inputs": [{"protocol": "http", "port": "80"}],
   "expected_match": null},
  {"pattern": [{"protocol": "https", "port": "443"}], "expected_obj": {"port": ""}},
  {"pattern": [{"protocol": "http", "port": "443"}], "expected_obj": {"port": "443"}},
  {"pattern": [{"port": "443"}, "https://example.com"], "expected_obj": "error"}
])json";

// With ignoreCase a property class matches every case of its members.
constexpr const char* kIgnoreCaseCases = R"json([
  {"pattern": [{"pathname": "/(\\p{Lu}+)"}, {"ignoreCase": true}],
   "inputs": [{"pathname": "/abc"}],
   "expected_match": {"pathname": {"input": "/abc", "groups": {"0": "abc"}}}},
  {"pattern": [{"pathname": "/(\\p{Lu}+)"}], "inputs": [{"pathname": "/abc"}],
   "expected_match": null},
  {"pattern": [{"pathname": "/(\\P{Ll}+)"}, {"ignoreCase": true}],
   "inputs": [{"pathname": "/AB"}], "expected_match": null},
  {"pattern": [{"pathname": "/(\\P{Ll}+)"}, {"ignoreCase": true}],
   "inputs": [{"pathname": "/12"}],
   "expected_match": {"pathname": {"input": "/12", "groups": {"0": "12"}}}},
  {"pattern": ["https://example.com/([\\p{Lu}--[AB]]+)", {"ignoreCase": true}],
   "inputs": ["https://example.com/cd"],
   "expected_obj": {"protocol": "https", "hostname": "example.com", "port": "",
                    "pathname": "/([\\p{Lu}--[AB]]+)"},
   "expected_match": {"protocol": {"input": "https", "groups": {}},
                      "hostname": {"input": "example.com", "groups": {}},
                      "port": {"input": "", "groups": {}},
                      "pathname": {"input": "/cd", "groups": {"0": "cd"}}}},
  {"pattern": ["https://example.com/([\\p{Lu}--[AB]]+)", {"ignoreCase": true}],
   "inputs": ["https://example.com/cab"],
   "expected_obj": {"protocol": "https", "hostname": "example.com", "port": "",
                    "pathname": "/([\\p{Lu}--[AB]]+)"},
   "expected_match": null}
])json";

constexpr const char* kRegexpSyntaxCases = R"json([
  {"pattern": [{"pathname": "/((?<year>\\d{4})-\\d{2})"}], "inputs": [{"pathname": "/2024-05"}],
   "expected_obj": {"pathname": "/((?<year>\\d{4})-\\d{2})"},
   "expected_match": {"pathname": {"input": "/2024-05", "groups": {"0": "2024-05"}}}},
  {"pattern": [{"pathname": "/((?<c>[a-z])\\k<c>)"}], "inputs": [{"pathname": "/aa"}],
   "expected_match": {"pathname": {"input": "/aa", "groups": {"0": "aa"}}}},
  {"pattern": [{"pathname": "/((?<c>[a-z])\\k<c>)"}], "inputs": [{"pathname": "/ab"}],
   "expected_match": null},
  {"pattern": [{"pathname": "/((?:(?<c>a)|(?<c>b))\\k<c>)"}], "inputs": [{"pathname": "/bb"}],
   "expected_match": {"pathname": {"input": "/bb", "groups": {"0": "bb"}}}},
  {"pattern": [{"pathname": "/((?<c>a)(?<c>b))"}], "expected_obj": "error"},
  {"pattern": [{"pathname": "/([a-z]+(?<=ab+))"}], "inputs": [{"pathname": "/cabb"}],
   "expected_match": {"pathname": {"input": "/cabb", "groups": {"0": "cabb"}}}},
  {"pattern": [{"pathname": "/([a-z]+(?<=ab+))"}], "inputs": [{"pathname": "/cb"}],
   "expected_match": null},
  {"pattern": [{"pathname": "/:name([a-z]+(?<!x+))"}], "inputs": [{"pathname": "/abx"}],
   "expected_match": null},
  {"pattern": [{"pathname": "/:name([a-z]+(?<!x+))"}], "inputs": [{"pathname": "/abc"}],
   "expected_match": {"pathname": {"input": "/abc", "groups": {"name": "abc"}}}},
  {"pattern": [{"pathname": "/([\\q{abc|d}]+)"}], "inputs": [{"pathname": "/dabc"}],
   "expected_obj": {"pathname": "/([\\q{abc|d}]+)"},
   "expected_match": {"pathname": {"input": "/dabc", "groups": {"0": "dabc"}}}},
  {"pattern": [{"pathname": "/([\\q{abc|d}]+)"}], "inputs": [{"pathname": "/ab"}],
   "expected_match": null},
  {"pattern": [{"pathname": "/([\\q{ab|a}])(b?)"}], "inputs": [{"pathname": "/ab"}],
   "expected_match": {"pathname": {"input": "/ab", "groups": {"0": "ab", "1": ""}}}},
  {"pattern": [{"pathname": "/([^\\q{ab}])"}], "expected_obj": "error"},
  {"pattern": [{"pathname": "/(\\p{RGI_Emoji}+)"}], "inputs": [{"pathname": "/%F0%9F%98%80"}],
   "expected_obj": {"pathname": "/(\\p{RGI_Emoji}+)"}, "expected_match": null},
  {"pattern": [{"hash": "(\\p{RGI_Emoji_Flag_Sequence}|[a-z])+"}], "inputs": [{"hash": "ok"}],
   "expected_match": {"hash": {"input": "ok", "groups": {"0": "ok"}}}},
  {"pattern": [{"pathname": "/(\\P{RGI_Emoji})"}], "expected_obj": "error"}
])json";

struct CaseTable {
  const char* name;
  const char* json;
};

class StandardCasesTest : public ::testing::TestWithParam<CaseTable> {};

TEST_P(StandardCasesTest, EveryEntryPasses) {
  const nlohmann::json data = testing::parse_conformance_data(GetParam().json);
  for (const nlohmann::json& entry : data) {
    const std::string problem = testing::run_conformance_entry(entry);
    EXPECT_EQ(problem, "") << "pattern " << entry.at("pattern").dump() << " inputs "
                           << entry.value("inputs", nlohmann::json::array()).dump();
  }
}

std::string table_name(const ::testing::TestParamInfo<CaseTable>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(UrlPattern, StandardCasesTest,
                         ::testing::Values(CaseTable{"Port", kPortCases},
                                           CaseTable{"IgnoreCase", kIgnoreCaseCases},
                                           CaseTable{"RegexpSyntax", kRegexpSyntaxCases}),
                         table_name);

}  // namespace
}  // namespace velkaris::urlpattern
