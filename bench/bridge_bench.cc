// The host bridge's cost per call: a greet round trip (page message in, reply out) through the
// runtime on the headless platform, beside the raw message round trip of the engine side alone
// (encoding and decoding without the host), a batch of calls, and the access check by itself.
#include <benchmark/benchmark.h>

#include <string>

#include "client/permission_table.h"
#include "shell/api/builder.h"
#include "shell/backend/headless/headless.h"
#include "shell/common/message.h"
#include "shell/policy/permissions.h"

namespace {

namespace shell = velkaris::shell;
namespace bridge = velkaris::shell::bridge;

std::shared_ptr<const bridge::PermissionSet> permissions() {
  auto set = bridge::PermissionSet::compile(
      bridge::permission_spec(velkaris::client::kPermissionTable, "https://play.example.com/*"));
  return std::make_shared<const bridge::PermissionSet>(std::move(*set));
}

struct Application {
  Application() {
    shell::Context context;
    context.config.product_name = "Velkaris";
    context.config.windows.push_back(shell::WindowConfig{
        .label = "main",
        .url = *velkaris::url::Url::parse("https://play.example.com/vlks/client/login.php"),
        .title = "Velkaris"});
    context.permissions = permissions();
    shell::Builder builder;
    builder.invoke_handler([](shell::CommandCall& call) {
      if (call.name() != "greet") return false;
      auto name = call.string_arg("name");
      if (name) {
        call.responder().resolve(*name);
      } else {
        call.responder().reject(name.error().message);
      }
      return true;
    });
    app.emplace(*std::move(builder).build(std::move(context), platform.backend()));
    platform.start();
  }
  shell::headless::Platform platform;
  std::optional<shell::App> app;
};

const std::string kGreet = R"({"id": 1, "cmd": "greet", "args": {"name": "player"}})";
const std::string kTitle = R"({"id": 1, "cmd": "window|title", "args": {}})";

void BM_GreetRoundTrip(benchmark::State& state) {
  Application application;
  for (auto _ : state) {
    auto reply = application.platform.post_message("main", "https://play.example.com/", kGreet);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());  // calls per second
}
BENCHMARK(BM_GreetRoundTrip);

void BM_PermittedOperationRoundTrip(benchmark::State& state) {
  Application application;
  for (auto _ : state) {
    auto reply = application.platform.post_message("main", "https://play.example.com/", kTitle);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PermittedOperationRoundTrip);

// A burst as the bridge script sends it: 1,000 greets in one batch, answered in one delivery.
// Items are calls, so the figure compares with BM_GreetRoundTrip's.
void BM_GreetBatchRoundTrip(benchmark::State& state) {
  Application application;
  std::string batch = "[";
  for (int id = 1; id <= 1000; ++id) {
    if (id > 1) batch += ',';
    batch += R"({"id":)" + std::to_string(id) + R"(,"cmd":"greet","args":{"name":"player"}})";
  }
  batch += ']';
  for (auto _ : state) {
    auto reply = application.platform.post_message("main", "https://play.example.com/", batch);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GreetBatchRoundTrip);

// The message work alone: decode the page's text, encode the reply.
void BM_RawMessageRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    bridge::Decoded decoded = bridge::decode_message(kGreet);
    std::string reply = bridge::encode_reply(decoded.id, nlohmann::json("player"));
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawMessageRoundTrip);

void BM_PermissionCheck(benchmark::State& state) {
  const auto set = permissions();
  const char* url = state.range(0) == 0   ? "https://play.example.com/vlks/game.php?is_client=1"
                    : state.range(0) == 1 ? "velkaris://localhost/index.html"
                                          : "https://evil.example/";
  for (auto _ : state) {
    auto decision = set->check(bridge::CallSite{"window|set_title", "main", "main", url},
                               bridge::kCustomSchemeLocalOrigin);
    benchmark::DoNotOptimize(decision);
  }
}
BENCHMARK(BM_PermissionCheck)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
