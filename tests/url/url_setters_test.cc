// The component setters and the state-override entry point the URL Pattern compiler uses.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "url/url.h"

namespace velkaris::url {
namespace {

using Setter = bool (Url::*)(std::string_view);

struct SetterCase {
  const char* name;
  const char* href;
  Setter setter;
  const char* value;
  bool accepted;
  const char* expected_href;
};

void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

class Setters : public testing::TestWithParam<SetterCase> {};

TEST_P(Setters, ChangeOnlyWhatTheyShould) {
  const SetterCase& c = GetParam();
  std::optional<Url> url = Url::parse(c.href);
  ASSERT_TRUE(url);
  EXPECT_EQ(std::invoke(c.setter, *url, c.value), c.accepted);
  EXPECT_EQ(url->href(), c.expected_href);
  // Whatever a setter leaves behind must still be a URL that parses to itself.
  EXPECT_EQ(Url::parse(url->href())->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Setters,
    testing::Values(
        SetterCase{"protocol_special_to_special", "http://h:21/", &Url::set_protocol, "ftp", true,
                   "ftp://h/"},
        SetterCase{"protocol_ignores_rest", "http://h/", &Url::set_protocol, "wss:x", true,
                   "wss://h/"},
        SetterCase{"protocol_special_to_local", "https://h/", &Url::set_protocol, "velkaris", false,
                   "https://h/"},
        SetterCase{"protocol_local_to_special", "velkaris://h/", &Url::set_protocol, "http", false,
                   "velkaris://h/"},
        SetterCase{"protocol_file_with_port", "http://h:8/", &Url::set_protocol, "file", false,
                   "http://h:8/"},
        SetterCase{"protocol_invalid", "http://h/", &Url::set_protocol, "1x", false, "http://h/"},
        SetterCase{"username_encoded", "http://h/", &Url::set_username, "a:b@", true,
                   "http://a%3Ab%40@h/"},
        SetterCase{"username_no_host", "velkaris:x", &Url::set_username, "a", false, "velkaris:x"},
        SetterCase{"password_on_file", "file:///x", &Url::set_password, "a", false, "file:///x"},
        SetterCase{"password_cleared", "http://u:p@h/", &Url::set_password, "", true,
                   "http://u@h/"},
        SetterCase{"host_with_port", "http://h/p", &Url::set_host, "game.example:81", true,
                   "http://game.example:81/p"},
        SetterCase{"host_stops_at_path", "http://h/p", &Url::set_host, "x/y", true, "http://x/p"},
        SetterCase{"host_empty_special", "http://h/", &Url::set_host, "", false, "http://h/"},
        SetterCase{"host_invalid", "http://h/", &Url::set_host, "a b", false, "http://h/"},
        SetterCase{"host_on_opaque_path", "velkaris:x", &Url::set_host, "h", false, "velkaris:x"},
        SetterCase{"host_file_localhost", "file://h/x", &Url::set_host, "localhost", true,
                   "file:///x"},
        SetterCase{"hostname_with_port", "http://h:81/", &Url::set_hostname, "x:82", false,
                   "http://h:81/"},
        SetterCase{"hostname_ipv6", "http://h/", &Url::set_hostname, "[::1]", true,
                   "http://[::1]/"},
        SetterCase{"hostname_empty_non_special", "velkaris://h/x", &Url::set_hostname, "", true,
                   "velkaris:///x"},
        SetterCase{"port_trailing_garbage", "http://h/", &Url::set_port, "8080abc", true,
                   "http://h:8080/"},
        SetterCase{"port_default_dropped", "https://h:8/", &Url::set_port, "443", true,
                   "https://h/"},
        SetterCase{"port_empty_clears", "http://h:8/", &Url::set_port, "", true, "http://h/"},
        SetterCase{"port_out_of_range", "http://h:8/", &Url::set_port, "65536", false,
                   "http://h:8/"},
        SetterCase{"port_not_digits", "http://h:8/", &Url::set_port, "x1", false, "http://h:8/"},
        SetterCase{"port_on_file", "file:///x", &Url::set_port, "1", false, "file:///x"},
        SetterCase{"pathname_normalised", "http://h/a?q", &Url::set_pathname, "b/../c d?#", true,
                   "http://h/c%20d%3F%23?q"},
        SetterCase{"pathname_opaque", "velkaris:x", &Url::set_pathname, "y", false, "velkaris:x"},
        SetterCase{"pathname_non_special_empty", "velkaris://h/x", &Url::set_pathname, "", true,
                   "velkaris://h"},
        SetterCase{"search_strips_one_mark", "http://h/#f", &Url::set_search, "??a=b c#", true,
                   "http://h/??a=b%20c%23#f"},
        SetterCase{"search_empty_removes", "http://h/?q#f", &Url::set_search, "", true,
                   "http://h/#f"},
        SetterCase{"search_lone_mark", "http://h/", &Url::set_search, "?", true, "http://h/?"},
        SetterCase{"hash_strips_one_mark", "http://h/?q", &Url::set_hash, "##a b", true,
                   "http://h/?q##a%20b"},
        SetterCase{"hash_empty_removes", "http://h/#f", &Url::set_hash, "", true, "http://h/"},
        SetterCase{"href_invalid", "http://h/", &Url::set_href, "nope", false, "http://h/"},
        SetterCase{"href_replaces", "http://h/", &Url::set_href, "velkaris:x", true, "velkaris:x"}),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST(StateOverride, CanonicalisesComponentsOnBlankRecords) {
  Url scheme = Url::blank();
  EXPECT_TRUE(scheme.parse_with_state_override("Velkaris:", StateOverride::kSchemeStart));
  EXPECT_EQ(scheme.scheme(), "velkaris");
  EXPECT_FALSE(scheme.parse_with_state_override("1x:", StateOverride::kSchemeStart));

  Url userinfo = Url::blank("https", false, true);
  ASSERT_TRUE(userinfo.parse_with_state_override("us er:p@ss:x", StateOverride::kAuthority));
  EXPECT_EQ(userinfo.username(), "us%20er");
  EXPECT_EQ(userinfo.password(), "p%40ss%3Ax");

  Url special_host = Url::blank("https");
  ASSERT_TRUE(special_host.parse_with_state_override("EXAMPLE.com", StateOverride::kHostname));
  EXPECT_EQ(special_host.hostname(), "example.com");
  EXPECT_FALSE(special_host.parse_with_state_override("a:1", StateOverride::kHostname));
  EXPECT_FALSE(special_host.parse_with_state_override("a b", StateOverride::kHostname));

  Url opaque_host = Url::blank();
  ASSERT_TRUE(opaque_host.parse_with_state_override("EX%41mple", StateOverride::kHostname));
  EXPECT_EQ(opaque_host.hostname(), "EX%41mple");

  Url port = Url::blank("https", false, true);
  ASSERT_TRUE(port.parse_with_state_override("8080", StateOverride::kPort));
  EXPECT_EQ(port.port(), "8080");
  ASSERT_TRUE(port.parse_with_state_override("443", StateOverride::kPort));
  EXPECT_EQ(port.port(), "");
  EXPECT_FALSE(port.parse_with_state_override("x", StateOverride::kPort));
}

TEST(StateOverride, PathsQueriesAndFragmentsKeepDelimitersAsData) {
  Url path = Url::blank("https");
  ASSERT_TRUE(path.parse_with_state_override("/a/./b/../c?d#e", StateOverride::kPathStart));
  EXPECT_EQ(path.pathname(), "/a/c%3Fd%23e");

  Url non_special = Url::blank("velkaris");
  ASSERT_TRUE(non_special.parse_with_state_override("x/y", StateOverride::kPathStart));
  EXPECT_EQ(non_special.pathname(), "/x/y");

  Url opaque = Url::blank("velkaris", true);
  ASSERT_TRUE(opaque.parse_with_state_override("a b\x01", StateOverride::kOpaquePath));
  EXPECT_EQ(opaque.pathname(), "a b%01");

  Url query = Url::parse("https://h/?").value();
  ASSERT_TRUE(query.parse_with_state_override("a='b'#c", StateOverride::kQuery));
  EXPECT_EQ(query.raw_query(), "a=%27b%27%23c");

  Url fragment = Url::parse("https://h/#").value();
  ASSERT_TRUE(fragment.parse_with_state_override("a`#b", StateOverride::kFragment));
  EXPECT_EQ(fragment.raw_fragment(), "a%60#b");
}

TEST(StateOverride, FileHostsAndSchemeChangesFollowTheirRules) {
  Url file = Url::parse("file:///x").value();
  ASSERT_TRUE(file.parse_with_state_override("LOCALHOST", StateOverride::kHost));
  EXPECT_EQ(file.href(), "file:///x");
  ASSERT_TRUE(file.parse_with_state_override("server", StateOverride::kHost));
  EXPECT_EQ(file.href(), "file://server/x");

  // A rejected scheme change is not a failure: the record is simply left alone.
  Url http = Url::parse("http://u@h/").value();
  EXPECT_TRUE(http.parse_with_state_override("file:", StateOverride::kSchemeStart));
  EXPECT_EQ(http.href(), "http://u@h/");
}

}  // namespace
}  // namespace velkaris::url
