// A fixture that builds the client on the headless platform exactly as run() assembles it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "client/lib.h"
#include "shell/api/app.h"
#include "shell/api/builder.h"
#include "shell/backend/headless/headless.h"

namespace velkaris::client::test {

namespace shell = velkaris::shell;
namespace headless = velkaris::shell::headless;

// A page of the game site with the given query ("" for none).
std::string site_page(std::string_view query);

// The configuration, with no window declared.
shell::Context context_without_windows();

class ClientTest : public ::testing::Test {
 protected:
  ClientTest();

  // Builds the application; start() then lets the loop begin (window created, setup hook run).
  shell::App build(shell::Context context = make_context());
  shell::App start(shell::Context context = make_context());

  // Loads a game page, which makes the game window maximizable and registers the hotkeys.
  void enter_game(std::string_view query = "is_client=1&domain=s12");

  const headless::WindowState& game() const;
  const shell::App& app() const { return *app_; }

  headless::Platform platform;

 private:
  std::optional<shell::App> app_;
};

}  // namespace velkaris::client::test
