// The application's one command, greet, the permission set as the client builds it, and the
// fallback local page.

#include <string>

#include "client/lib.h"
#include "client/permission_table.h"
#include "client/site.h"
#include "client_test.h"
#include "shell/common/fatal.h"
#include "shell/common/message.h"

namespace velkaris::client::test {
namespace {

using nlohmann::json;

class GreetTest : public ClientTest {
 protected:
  void SetUp() override { start(); }
  shell::Result<json> greet(json args, std::string_view page = "https://evil.example/") {
    return platform.invoke("main", page, "greet", std::move(args));
  }
  std::string rejection(json args) {
    auto result = greet(std::move(args));
    EXPECT_FALSE(result.ok()) << *result;
    return result.ok() ? std::string() : result.error().message;
  }
};

TEST_F(GreetTest, RepliesWithTheNameUnchanged) {
  for (const char* name : {"abc", "", "张三", "a \"quoted\" {} name", "{}", "😀\n\t"}) {
    auto reply = greet({{"name", name}});
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ(*reply, name);
  }
  // Other arguments beside the name change nothing.
  EXPECT_EQ(*greet({{"name", "x"}, {"extra", 1}}), "x");
}

TEST_F(GreetTest, AnyPageMayGreetWhateverItsOrigin) {
  for (const char* page : {"https://evil.example/", "about:blank", "velkaris://localhost/",
                           "data:text/html,x", "http://play.velkaris.com.evil.com/"}) {
    EXPECT_TRUE(greet({{"name", "n"}}, page).ok()) << page;
  }
}

TEST_F(GreetTest, WithoutANameItIsRejected) {
  EXPECT_EQ(rejection(json::object()),
            "invalid args `name` for command `greet`: command greet missing required key name");
}

TEST_F(GreetTest, ANameThatIsNoTextIsRejectedWithTheTypeFound) {
  const std::string prefix = "invalid args `name` for command `greet`: invalid type: ";
  const std::vector<std::pair<json, std::string>> cases = {
      {5, "integer `5`"},
      {-7, "integer `-7`"},
      {1.5, "floating point `1.5`"},
      {true, "boolean `true`"},
      {nullptr, "null"},
      {json::array({"abc"}), "sequence"},
      {json{{"first", "a"}}, "map"},
  };
  for (const auto& [value, found] : cases) {
    EXPECT_EQ(rejection({{"name", value}}), prefix + found + ", expected a string") << value;
  }
}

TEST_F(GreetTest, ABytePayloadIsRejected) {
  auto reply = platform.post_message("main", "https://evil.example/",
                                     R"({"id": 1, "cmd": "greet", "bytes": "YWJj"})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(json::parse(*reply)["error"],
            "invalid args `name` for command `greet`: command greet expected a value for key "
            "name but the IPC call used a bytes payload");
}

TEST_F(GreetTest, OtherCommandsAreNotFound) {
  for (const char* name : {"Greet", "greet ", "greeting", "hello", "gree"}) {
    EXPECT_EQ(
        platform.invoke("main", "https://evil.example/", name, {{"name", "x"}}).error().message,
        "Command " + std::string(name) + " not found");
  }
}

TEST_F(GreetTest, TheSiteAndLocalPagesMaySetTheTitleButNotGoFullScreen) {
  for (const std::string& page : {std::string(site::kStartUrl) + "?is_client=1#x",
                                  std::string("velkaris://localhost/index.html")}) {
    EXPECT_TRUE(platform.invoke("main", page, "window|set_title", {{"title", page}}).ok());
    EXPECT_EQ(*platform.invoke("main", page, "window|title"), page);
    auto full = platform.invoke("main", page, "window|set_fullscreen", {{"value", true}});
    ASSERT_FALSE(full.ok());
    EXPECT_NE(full.error().message.find("window|set_fullscreen not allowed"), std::string::npos);
  }
  EXPECT_FALSE(game().fullscreen);
  // Another host of the site's domain, and the site over another scheme, get nothing.
  for (const std::string& page :
       {"https://www." + std::string(site::kHost).substr(std::string(site::kHost).find('.') + 1) +
            "/",
        "http://" + std::string(site::kHost) + "/vlks/client/login.php"}) {
    EXPECT_FALSE(platform.invoke("main", page, "window|title").ok()) << page;
  }
}

TEST(PermissionSetTest, APatternThatDoesNotCompileIsFatalAtLib24) {
  EXPECT_EXIT((void)permission_set("https://play.example.com/("),
              ::testing::ExitedWithCode(shell::kFatalExitCode), "fatal error at lib line 24: ");
  EXPECT_EQ(permission_set()->allowed_count(), kPermissionTable.size());
}

TEST_F(GreetTest, TheFallbackPageIsServedWithItsGreetForm) {
  const shell::LocalResponse index = platform.fetch_local("/index.html");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "text/html");
  EXPECT_NE(index.body.find("<title>Thalvoro</title>"), std::string::npos);
  EXPECT_NE(index.body.find("id=\"greet-form\""), std::string::npos);
  EXPECT_NE(index.body.find("id=\"greet-input\""), std::string::npos);
  EXPECT_NE(index.body.find("id=\"greet-msg\""), std::string::npos);
  const std::vector<std::pair<const char*, const char*>> files = {
      {"/main.js", "text/javascript"},
      {"/styles.css", "text/css"},
      {"/assets/javascript.svg", "image/svg+xml"},
      {"/assets/corvane.svg", "image/svg+xml"}};
  for (const auto& [path, type] : files) {
    const shell::LocalResponse file = platform.fetch_local(path);
    EXPECT_EQ(file.status, 200) << path;
    EXPECT_EQ(file.content_type, type) << path;
    EXPECT_FALSE(file.body.empty()) << path;
  }
  EXPECT_NE(platform.fetch_local("/main.js").body.find("invoke(\"greet\""), std::string::npos);
  EXPECT_EQ(platform.fetch_local("/secret.txt").status, 404);
  EXPECT_EQ(platform.fetch_local("/assets/").status, 404);
}

}  // namespace
}  // namespace velkaris::client::test
