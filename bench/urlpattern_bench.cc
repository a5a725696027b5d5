// Matching cost of the permission scope the host bridge checks on every request, plus a
// pattern that needs the regular expression engine, and the one-off compile.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "url/url.h"
#include "urlpattern/url_pattern.h"

namespace {

using velkaris::url::Url;
using velkaris::urlpattern::UrlPattern;

const std::string kGameUrl =
    "https://game.example/vlks/game.php?is_client=1&domain=s12&token="
    "0123456789abcdef0123456789abcdef01234567";

UrlPattern scope() {
  return velkaris::urlpattern::compile_scope_pattern("https://game.example/*").value();
}

// The bridge already holds the parsed URL of the page making the request.
void BM_ScopeTestParsedUrl(benchmark::State& state) {
  const UrlPattern pattern = scope();
  const Url url = *Url::parse(kGameUrl);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(BM_ScopeTestParsedUrl);

// Parsing the URL is part of the cost here.
void BM_ScopeTestString(benchmark::State& state) {
  const UrlPattern pattern = scope();
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(kGameUrl));
}
BENCHMARK(BM_ScopeTestString);

// A named group and a regexp group: every component but the wildcards goes through PCRE2.
void BM_GroupsTestParsedUrl(benchmark::State& state) {
  const UrlPattern pattern =
      UrlPattern::compile("https://game.example/vlks/:page([a-z]+).php?is_client=1&*").value();
  const Url url = *Url::parse(kGameUrl);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(BM_GroupsTestParsedUrl);

void BM_GroupsExecParsedUrl(benchmark::State& state) {
  const UrlPattern pattern =
      UrlPattern::compile("https://game.example/vlks/:page([a-z]+).php?is_client=1&*").value();
  const Url url = *Url::parse(kGameUrl);
  for (auto _ : state) {
    std::optional<velkaris::urlpattern::Match> match = pattern.exec(url);
    benchmark::DoNotOptimize(match);
  }
}
BENCHMARK(BM_GroupsExecParsedUrl);

void BM_CompileScope(benchmark::State& state) {
  for (auto _ : state) {
    auto pattern = velkaris::urlpattern::compile_scope_pattern("https://game.example/*");
    benchmark::DoNotOptimize(pattern);
  }
}
BENCHMARK(BM_CompileScope);

}  // namespace

BENCHMARK_MAIN();
