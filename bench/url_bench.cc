// Parsing cost of the URLs the client handles all the time. bench/node_url_bench.mjs measures
// the same inputs with Node's URL and URLSearchParams for comparison.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "url/form_urlencoded.h"
#include "url/url.h"

namespace {

using velkaris::url::Url;

const std::string kToken = "0123456789abcdef0123456789abcdef01234567";
const std::string kGameUrl =
    "https://game.example/vlks/game.php?is_client=1&domain=s12&token=" + kToken;
const std::string kGameQuery = "is_client=1&domain=s12&token=" + kToken;
constexpr std::string_view kLoginUrl = "https://game.example/vlks/client/login.php";
constexpr std::string_view kRelative = "../client/login.php?from=game";
constexpr std::string_view kBase = "https://game.example/vlks/game.php?is_client=1";

void BM_ParseGameUrl(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<Url> url = Url::parse(kGameUrl);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_ParseGameUrl);

void BM_ParseLoginUrl(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<Url> url = Url::parse(kLoginUrl);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_ParseLoginUrl);

// The base is parsed once, as the client does for the page it is on.
void BM_ParseRelativeParsedBase(benchmark::State& state) {
  const Url base = *Url::parse(kBase);
  for (auto _ : state) {
    std::optional<Url> url = Url::parse(kRelative, &base);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_ParseRelativeParsedBase);

// Base given as a string and parsed every time: the same work as `new URL(input, base)`.
void BM_ParseRelativeStringBase(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<Url> url = Url::parse(kRelative, kBase);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_ParseRelativeStringBase);

void BM_FormParseGameQuery(benchmark::State& state) {
  for (auto _ : state) {
    auto pairs = velkaris::url::parse_form_urlencoded(kGameQuery);
    benchmark::DoNotOptimize(pairs);
  }
}
BENCHMARK(BM_FormParseGameQuery);

// Reading `domain` straight from a parsed game URL, as the client does on every navigation.
void BM_GameUrlDomain(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<Url> url = Url::parse(kGameUrl);
    std::string domain;
    for (auto& [name, value] : velkaris::url::parse_form_urlencoded(*url->raw_query())) {
      if (name == "domain") domain = std::move(value);
    }
    benchmark::DoNotOptimize(domain);
  }
}
BENCHMARK(BM_GameUrlDomain);

void BM_ParseIdnUrl(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<Url> url = Url::parse(
        "https://b\xC3\xBC"
        "cher.example/spiel");
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_ParseIdnUrl);

}  // namespace

BENCHMARK_MAIN();
