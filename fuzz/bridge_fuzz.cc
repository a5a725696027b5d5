// libFuzzer target for the host bridge's message decoding, argument reading and access check,
// and for the operations that keep host state for pages (images, menus, tray icons, events).
// Input: one page-to-host message text, as a page would post it. Whatever it holds, decoding
// must end in a message or an error, and every answer must be a JSON reply the page can read.
// An image operation (image|*, resources|close) is posted to a running application as the game
// page would, with its argument shapes, size bounds and file rules; the input's raw bytes go
// to image|from_bytes as well, and its text to image|from_path as a path. A call of another
// stateful family runs for real on a fresh headless application whose page has made a menu and
// a tray icon already, and the player then chooses and clicks what is shown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "client/permission_table.h"
#include "shell/api/builder.h"
#include "shell/backend/headless/headless.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/image_limits.h"
#include "shell/common/command.h"
#include "shell/common/json_args.h"
#include "shell/common/message.h"
#include "shell/policy/permissions.h"

namespace {

namespace bridge = velkaris::shell::bridge;
using nlohmann::json;

const bridge::PermissionSet& permissions() {
  static const bridge::PermissionSet set = [] {
    auto compiled = bridge::PermissionSet::compile(
        bridge::permission_spec(velkaris::client::kPermissionTable, "https://play.example.com/*"));
    if (!compiled) std::abort();
    return std::move(*compiled);
  }();
  return set;
}

void check_reply(std::optional<std::uint64_t> id, const velkaris::shell::Result<json>& result) {
  const std::string reply = bridge::encode_reply(id, result);
  if (!velkaris::base::utf8::is_valid(reply)) std::abort();
  if (json::parse(reply, nullptr, false).is_discarded()) std::abort();
}

void read_every_argument(const bridge::Message& message) {
  const json* object = std::get_if<json>(&message.payload);
  const bridge::Args args(message.cmd, object);
  if (object == nullptr) {
    if (args.string("name").ok()) std::abort();  // a byte payload has no named values
    return;
  }
  for (const auto& [key, value] : object->items()) {
    (void)bridge::describe_value(value);
    check_reply(message.id, args.string(key).ok() ? velkaris::shell::Result<json>(json(1))
                                                  : args.string(key).error());
    (void)args.boolean(key);
    (void)args.integer(key);
    (void)args.number(key);
    (void)args.optional_array(key);
    (void)args.optional_object(key);
  }
  const velkaris::shell::CommandCall call(message.cmd, message.payload,
                                          velkaris::shell::Responder([](const auto&) {}));
  (void)call.string_arg("name");
}

constexpr std::string_view kPage = "https://play.example.com/vlks/game.php?is_client=1";

// The game's application as the client configures it, its window at the game page.
velkaris::shell::Context app_context() {
  velkaris::shell::Context context;
  context.config.product_name = "Velkaris";
  context.config.identifier = "vlks.play.example.com";
  velkaris::shell::WindowConfig window{.label = "main",
                                       .url = *velkaris::url::Url::parse(std::string(kPage)),
                                       .title = "Velkaris",
                                       .width = 600,
                                       .height = 430,
                                       .visible = true,
                                       .resizable = false,
                                       .maximizable = false,
                                       .minimizable = true,
                                       .closable = true,
                                       .decorations = true,
                                       .focus = true,
                                       .theme = velkaris::shell::Theme::kSystem,
                                       .drag_drop_handled_by_host = true,
                                       .zoom_hotkeys = false,
                                       .incognito = false};
  context.config.windows.push_back(std::move(window));
  // The one table, shared without copying it for every input.
  context.permissions = std::shared_ptr<const bridge::PermissionSet>(
      &permissions(), [](const bridge::PermissionSet*) {});
  return context;
}

// The game's application on the headless platform, built once: images it decodes and keeps
// accumulate across inputs, so that the resource and size bounds are reached too. Its home is
// a folder of its own with a decodable file in the application's data folder.
class ImageHost {
 public:
  ImageHost() {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / "vlks-bridge-fuzz-home";
    const fs::path own = home / ".local/share/vlks.play.example.com";
    fs::create_directories(own);
    const std::string png("\x89PNG\r\n\x1a\nfuzz", 12);
    std::ofstream(own / "a.png", std::ios::binary) << png;
    platform_.set_home(home.string());
    platform_.add_encoded_image(png, velkaris::shell::Image{2, 1, {}});
    auto app = velkaris::shell::Builder().build(app_context(), platform_.backend());
    if (!app) std::abort();
    app_.emplace(*app);
    platform_.start();
    platform_.load_page("main", kPage);
  }

  void post(std::string message) {
    std::optional<std::string> reply = platform_.post_message("main", kPage, std::move(message));
    if (!reply || !velkaris::base::utf8::is_valid(*reply)) std::abort();
    const json parsed = json::parse(*reply, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) std::abort();
  }

 private:
  velkaris::shell::headless::Platform platform_;
  std::optional<velkaris::shell::App> app_;
};

ImageHost& image_host() {
  static ImageHost host;
  return host;
}

bool is_image_operation(std::string_view cmd) {
  return cmd.starts_with("image|") || cmd == "resources|close";
}

bool keeps_host_state(std::string_view cmd) {
  for (std::string_view family : {"menu|", "tray|", "resources|", "event|", "positioner|"}) {
    if (cmd.starts_with(family)) return true;
  }
  return false;
}

// Runs `message` as the game page's call after the page has listened for menu choices (id 1)
// and made a menu (items 2-4, the menu 5) and a tray icon holding it (6), then plays the
// player on whatever is shown.
void run_for_real(const bridge::Message& message) {
  velkaris::shell::headless::Platform platform;
  velkaris::shell::Builder builder;
  builder.service(velkaris::shell::Service::kPositioner);
  auto app = std::move(builder).build(app_context(), platform.backend());
  if (!app) std::abort();
  platform.start();
  platform.load_page("main", kPage);
  auto call = [&](std::string_view name, json args) {
    return platform.invoke("main", kPage, name, std::move(args));
  };
  (void)call("event|listen", {{"event", "velkaris://menu"}});
  (void)call("menu|new", {{"kind", "MenuItem"}, {"options", {{"text", "a"}}}});
  (void)call("menu|new", {{"kind", "Check"}, {"options", {{"text", "b"}}}});
  (void)call("menu|new", {{"kind", "Submenu"}, {"options", {{"items", {2, 3}}}}});
  (void)call("menu|new", {{"kind", "Menu"}, {"options", {{"items", {2, 3, 4}}}}});
  (void)call("tray|new", {{"options", {{"id", "t"}, {"menu", 5}}}});

  const json* object = std::get_if<json>(&message.payload);
  auto result = call(message.cmd, object != nullptr ? *object : json::object());
  check_reply(message.id, result);

  if (auto popup = platform.popup()) {
    for (const velkaris::shell::PageMenuEntry& entry : popup->menu.items) {
      if (platform.choose_popup_item(entry.handle)) break;
    }
  }
  for (const auto& tray : platform.page_trays()) {
    platform.click_page_tray(tray.handle, velkaris::shell::MouseButton::kRight,
                             velkaris::shell::MouseButtonState::kDown);
    if (tray.spec.menu && !tray.spec.menu->items.empty()) {
      (void)platform.choose_page_tray_item(tray.handle, tray.spec.menu->items[0].handle);
    }
  }
  for (const json& event : platform.frame_events("main", kPage)) {
    if (!event.is_object() || !event.contains("event")) std::abort();
  }
  // A page's tray icons never outnumber what a window may have.
  if (platform.page_trays().size() > bridge::kMaxPageTrays) std::abort();
  (void)app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)bridge::image_format_of(text);
  if (size >= 8) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::memcpy(&width, data, 4);
    std::memcpy(&height, data + 4, 4);
    const velkaris::shell::Result<void> allowed = bridge::check_image_size(width, height, 0);
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    const bool within = width > 0 && height > 0 && width <= bridge::kMaxImageSide &&
                        height <= bridge::kMaxImageSide && bytes <= bridge::kMaxImageBytes;
    if (allowed.ok() != within) std::abort();
  }
  if (size <= 4096) {
    // The input itself as encoded image data (a byte payload), and as a path.
    image_host().post(R"({"id":1,"cmd":"image|from_bytes","bytes":")" +
                      bridge::base64_encode(text) + "\"}");
    if (velkaris::base::utf8::is_valid(text)) {
      image_host().post(
          json{{"id", 2}, {"cmd", "image|from_path"}, {"args", {{"path", text}}}}.dump());
    }
  }
  if (bridge::is_batch(text)) {
    const std::vector<std::string_view> calls =
        bridge::split_batch(text, bridge::kMaxBatchCalls + 1);
    bool images_only = !calls.empty();
    for (std::string_view call : calls) {
      // Each call is a piece of the batch's own text.
      if (!call.empty() &&
          (call.data() < text.data() || call.data() + call.size() > text.data() + size)) {
        std::abort();
      }
      const bridge::Decoded one = bridge::decode_message(call);
      if (one.message && !is_image_operation(one.message->cmd)) images_only = false;
    }
    // Batches of image calls (and of calls that cannot be decoded) run on the application that
    // keeps its images; any other call could change the window that the next inputs need.
    if (images_only) image_host().post(std::string(text));
    return 0;
  }
  const bridge::Decoded decoded = bridge::decode_message(text);
  if (!decoded.message) {
    if (decoded.error.empty()) std::abort();
    check_reply(decoded.id, velkaris::shell::make_error(decoded.error));
    return 0;
  }
  const bridge::Message& message = *decoded.message;
  read_every_argument(message);
  if (is_image_operation(message.cmd)) image_host().post(std::string(text));
  // The frame address comes from the host, but fuzz it too: the check must never crash.
  std::string url = "https://play.example.com/";
  if (const json* object = std::get_if<json>(&message.payload)) {
    if (auto it = object->find("url"); it != object->end() && it->is_string()) {
      url = it->get<std::string>();
    }
  }
  for (const char* window : {"main", "other"}) {
    (void)permissions().check(bridge::CallSite{message.cmd, window, window, url},
                              bridge::kCustomSchemeLocalOrigin);
  }
  if (keeps_host_state(message.cmd)) run_for_real(message);
  return 0;
}
