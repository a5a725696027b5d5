// Component access and origins beyond what the shared conformance data pins down.
#include "url/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velkaris::url {
namespace {

Url must_parse(std::string_view input, std::optional<std::string_view> base = std::nullopt) {
  std::optional<Url> url = base ? Url::parse(input, *base) : Url::parse(input);
  if (!url) throw std::runtime_error("did not parse: " + std::string(input));
  return *url;
}

TEST(RawQuery, DistinguishesAbsentEmptyAndPresent) {
  EXPECT_EQ(must_parse("https://game.example/vlks/game.php").raw_query(), std::nullopt);
  EXPECT_EQ(must_parse("https://game.example/vlks/game.php?").raw_query(), "");
  EXPECT_EQ(must_parse("https://game.example/?").search(), "");

  const Url url = must_parse("https://game.example/vlks/game.php?is_client=1&domain=s12#top");
  EXPECT_EQ(url.raw_query(), "is_client=1&domain=s12");
  EXPECT_EQ(url.search(), "?is_client=1&domain=s12");
  EXPECT_EQ(url.raw_fragment(), "top");
  EXPECT_EQ(must_parse("https://game.example/#").raw_fragment(), "");
  EXPECT_EQ(must_parse("https://game.example/").raw_fragment(), std::nullopt);
}

TEST(RawQuery, KeepsEscapesAsWritten) {
  const Url url = must_parse("https://game.example/?domain=%7312&x=a b'");
  EXPECT_EQ(url.raw_query(), "domain=%7312&x=a%20b%27");
}

TEST(Components, GameUrls) {
  const Url url = must_parse("HTTPS://Game.Example:443/vlks/./client/../game.php?is_client=1");
  EXPECT_EQ(url.href(), "https://game.example/vlks/game.php?is_client=1");
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.protocol(), "https:");
  EXPECT_EQ(url.host(), "game.example");
  EXPECT_EQ(url.port(), "");
  EXPECT_EQ(url.port_number(), std::nullopt);
  EXPECT_TRUE(url.is_special());
  EXPECT_FALSE(url.has_opaque_path());

  const Url relative = must_parse("../client/login.php", "https://game.example:8443/vlks/a/b");
  EXPECT_EQ(relative.href(), "https://game.example:8443/vlks/client/login.php");
  EXPECT_EQ(relative.host(), "game.example:8443");
  EXPECT_EQ(relative.port_number(), 8443);
}

TEST(Components, LocalSchemeIsNonSpecial) {
  const Url url = must_parse("velkaris://app/index.html?x#y");
  EXPECT_FALSE(url.is_special());
  EXPECT_EQ(url.hostname(), "app");
  EXPECT_EQ(url.pathname(), "/index.html");
  EXPECT_EQ(url.origin(), "null");

  const Url opaque = must_parse("velkaris:settings");
  EXPECT_TRUE(opaque.has_opaque_path());
  EXPECT_FALSE(opaque.has_host());
  EXPECT_EQ(opaque.pathname(), "settings");
}

TEST(Origin, TupleForWebSchemesNullOtherwise) {
  EXPECT_EQ(must_parse("https://game.example:8443/x").origin(), "https://game.example:8443");
  EXPECT_EQ(must_parse("ws://[::1]:80/").origin(), "ws://[::1]");
  EXPECT_EQ(must_parse("file:///etc/passwd").origin(), "null");
  EXPECT_EQ(must_parse("data:text/plain,hi").origin(), "null");
  EXPECT_EQ(must_parse("blob:https://game.example/uuid").origin(), "https://game.example");
  EXPECT_EQ(must_parse("blob:ftp://game.example/uuid").origin(), "null");
  EXPECT_EQ(must_parse("blob:velkaris://app/x").origin(), "null");
}

TEST(Parse, BaseThatFailsMakesTheParseFail) {
  EXPECT_EQ(Url::parse("/x", "not a url"), std::nullopt);
  EXPECT_FALSE(Url::can_parse("x"));
  const Url base = must_parse("https://game.example/a/");
  EXPECT_TRUE(Url::can_parse("b", &base));
}

TEST(Hosts, IdnaAndAddressForms) {
  struct Case {
    const char* input;
    const char* hostname;
  };
  const Case cases[] = {
      {"https://B\xC3\xBC"
       "cher.example/",
       "xn--bcher-kva.example"},
      {"https://\xE2\x98\x83.example/", "xn--n3h.example"},  // symbol valid for browsers
      {"https://0x7f.1/", "127.0.0.1"},
      {"https://017700000001/", "127.0.0.1"},
      {"https://[0:0:0:0:0:ffff:7f00:1]/", "[::ffff:7f00:1]"},
      {"https://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
      {"https://[1:0:0:2:0:0:3:4]/", "[1::2:0:0:3:4]"},
  };
  for (const auto& c : cases) EXPECT_EQ(must_parse(c.input).hostname(), c.hostname) << c.input;

  for (const char* bad : {"https://a b/", "https://1.2.3.256/", "https://%00/", "https://xn--a/",
                          "https://\xEF\xBF\xBD/", "https://[1::2::3]/", "https://ex%25ample/"}) {
    EXPECT_FALSE(Url::can_parse(bad)) << bad;
  }
}

}  // namespace
}  // namespace velkaris::url
