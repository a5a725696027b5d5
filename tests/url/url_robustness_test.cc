// Hostile input: huge URLs, NUL bytes and invalid UTF-8 must parse (or fail) correctly.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/form_urlencoded.h"
#include "url/url.h"

namespace velkaris::url {
namespace {

constexpr std::size_t kMegabyte = 1 << 20;
constexpr const char* kFffd = "%EF%BF%BD";

TEST(HugeInput, MegabyteComponentsParse) {
  const std::string path(kMegabyte, 'a');
  const auto url = Url::parse("https://game.example/" + path + "?" + path + "#" + path);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname().size(), kMegabyte + 1);
  EXPECT_EQ(url->raw_query()->size(), kMegabyte);
  EXPECT_EQ(url->raw_fragment()->size(), kMegabyte);
}

TEST(HugeInput, MegabyteOfDotSegmentsCollapses) {
  std::string dots;
  while (dots.size() < kMegabyte) dots += "a/../%2e/";
  const auto url = Url::parse("https://game.example/" + dots + "end");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/end");

  std::string ups;
  while (ups.size() < kMegabyte) ups += "../";
  EXPECT_EQ(Url::parse(ups + "x", "https://game.example/a/b/c")->pathname(), "/x");
}

TEST(HugeInput, MegabyteHostsAndCredentials) {
  std::string labels;
  while (labels.size() < kMegabyte) labels += "abc.";
  const auto url = Url::parse("https://" + labels + "example/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->hostname().size(), labels.size() + 7);

  // Every "@" but the last belongs to the userinfo.
  const auto at = Url::parse("https://" + std::string(kMegabyte, '@') + "host/");
  ASSERT_TRUE(at);
  EXPECT_EQ(at->hostname(), "host");
  EXPECT_EQ(at->username().size(), 3 * (kMegabyte - 1));

  EXPECT_FALSE(Url::parse("https://[" + std::string(kMegabyte, ':') + "]/"));
  EXPECT_FALSE(Url::parse("https://host:" + std::string(kMegabyte, '9') + "/"));
  EXPECT_EQ(Url::parse("https://host:" + std::string(kMegabyte, '0') + "8/")->port(), "8");
}

TEST(HugeInput, NonAsciiMegabyteHostGoesThroughIdna) {
  std::string host;
  while (host.size() < kMegabyte) host += "\xC3\xBC-.";
  const auto url = Url::parse("https://" + host + "example/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->hostname().substr(0, 14), "xn----dha.xn--");

  // One huge non-ASCII label is refused rather than Punycode-encoded at quadratic cost.
  std::string label;
  while (label.size() < kMegabyte) label += "\xC3\xBC\xE4\xBD\xA0";
  EXPECT_FALSE(Url::parse("https://" + label + "/"));
  EXPECT_FALSE(Url::parse("https://xn--" + std::string(kMegabyte, 'a') + "/"));
}

TEST(HugeInput, MegabyteFormQuery) {
  std::string query;
  while (query.size() < kMegabyte) query += "k=%E4%BD&";
  const auto pairs = parse_form_urlencoded(query);
  ASSERT_EQ(pairs.size(), query.size() / 9);
  EXPECT_EQ(pairs.back().second, "\xEF\xBF\xBD");
}

TEST(NulBytes, EncodedWhereAllowedRejectedInHosts) {
  using namespace std::string_literals;
  const auto url = Url::parse("https://game.example/a\0b?c\0d#e\0f"s);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://game.example/a%00b?c%00d#e%00f");
  EXPECT_EQ(Url::parse("\0\0https://game.example/\0"s)->href(), "https://game.example/");
  EXPECT_FALSE(Url::parse("https://ga\0me.example/"s));
  EXPECT_FALSE(Url::parse("velkaris://ga\0me/"s));
  EXPECT_EQ(Url::parse("velkaris:a\0b"s)->pathname(), "a%00b");
  EXPECT_EQ(Url::parse("https://u\0:p\0@h/"s)->username(), "u%00");
}

TEST(InvalidUtf8, BecomesReplacementCharacters) {
  const std::string fffd = kFffd;
  const auto url = Url::parse("https://game.example/\xFF?\xE4\xBD#\xC0\x80");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/" + fffd);
  EXPECT_EQ(url->search(), "?" + fffd);
  EXPECT_EQ(url->hash(), "#" + fffd + fffd);
  EXPECT_EQ(Url::parse("velkaris://\xFF/")->hostname(), fffd);
  EXPECT_EQ(Url::parse("https://\xF0\x9F\x98@h/")->username(), fffd);
  // U+FFFD is not allowed in a domain, whether written raw or percent-encoded.
  EXPECT_FALSE(Url::parse("https://\xFF.example/"));
  EXPECT_FALSE(Url::parse("https://%FF.example/"));
  EXPECT_FALSE(Url::parse("\xFF:x"));
}

TEST(InvalidUtf8, HrefReparsesToItself) {
  for (const char* input : {"https://h/\xFF\xFE", "sc:\xE4\xBD", "sc://\xED\xA0\x80/x",
                            "https://h/?\xF4\x90\x80\x80", "file:///\xC1\xBF",
                            // Hosts the fuzzer found whose ASCII form did not parse back.
                            "http://G`O\xE3\x80\x8B\xE2\x81\xA0\xEF\xBB\xBFgoo.com",
                            "ftp://%e2%98%8e"
                            "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee3",
                            "http://%ef%b7%8com"}) {
    const auto url = Url::parse(input);
    ASSERT_TRUE(url) << input;
    const auto again = Url::parse(url->href());
    ASSERT_TRUE(again) << url->href();
    EXPECT_EQ(again->href(), url->href());
  }
}

}  // namespace
}  // namespace velkaris::url
