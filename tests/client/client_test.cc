#include "client_test.h"

#include <utility>

#include "client/site.h"
#include "flags_for_testing.h"

namespace velkaris::client::test {

std::string site_page(std::string_view query) {
  std::string address(site::kOrigin);
  address += "/vlks/game.php";
  if (!query.empty()) {
    address += '?';
    address += query;
  }
  return address;
}

shell::Context context_without_windows() {
  shell::Context context = make_context();
  context.config.windows.clear();
  return context;
}

ClientTest::ClientTest() {
  for_testing::reset_flags();
  platform.set_monitor(shell::Monitor{
      .name = "primary", .position = {0, 0}, .size = {1920, 1080}, .scale_factor = 1.0});
}

shell::App ClientTest::build(shell::Context context) {
  auto built = assemble().build(std::move(context), platform.backend());
  if (!built) ADD_FAILURE() << "build failed: " << built.error().message;
  app_ = *built;
  return *app_;
}

shell::App ClientTest::start(shell::Context context) {
  build(std::move(context));
  platform.start();
  return *app_;
}

void ClientTest::enter_game(std::string_view query) {
  platform.load_page("main", site_page(query));
}

const headless::WindowState& ClientTest::game() const {
  const auto* window = platform.window("main");
  if (window == nullptr) {
    ADD_FAILURE() << "no game window";
    static const headless::WindowState kNone;
    return kNone;
  }
  return *window;
}

}  // namespace velkaris::client::test
