// Images pages make through the bridge: the bounds on sizes and data, the shapes of byte input,
// the files a page may read, and release. The headless platform decodes data the test
// registers, with the declared size checked as a real decoder's is.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "bridge_test_app.h"
#include "shell/bridge/image_limits.h"
#include "shell/common/message.h"

namespace velkaris::shell::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A 64-bit constant keeps products such as `448 * kMiB` (469762048) and the sums built on them in
// 64-bit arithmetic, matching the type of `held`.
constexpr std::uint64_t kMiB = 1024 * 1024;

// Calls the size check directly, without a platform or page. A size has to pass three bounds: the
// length of a side, the bytes of one image at four per pixel, and those bytes added to what is
// held already.
TEST(ImageLimitsTest, SizesAreCheckedAgainstEveryBound) {
  // The rows sit on both sides of a bound. 8192 x 8192 x 4 is 268435456 and passes, while one more
  // row of pixels gives 268468224 and fails. 4096 x 4096 x 4 is 67108864, which added to 448 MiB
  // makes exactly 536870912; one more byte held tips it over.
  const struct {
    std::uint32_t width, height;
    std::uint64_t held;
    std::string_view error;  // empty: allowed
  } cases[] = {
      {1, 1, 0, ""},
      {16384, 1, 0, ""},
      {8192, 8192, 0, ""},  // 256 MiB exactly
      {0, 5, 0, "the image is 0x5 pixels: it is empty"},
      {16385, 1, 0, "the image is 16385x1 pixels, over the limit of 16384x16384"},
      {1, 100000, 0, "the image is 1x100000 pixels, over the limit of 16384x16384"},
      {8192, 8193, 0,
       "the image is 8192x8193 pixels, 268468224 bytes of RGBA, over the limit of 268435456 "
       "bytes (256 MiB)"},
      {16384, 16384, 0, "bytes of RGBA, over the limit of 268435456 bytes"},
      {4096, 4096, 448 * kMiB, ""},  // 512 MiB held together exactly
      {4096, 4096, 448 * kMiB + 1,
       "the image's 67108864 bytes of pixels would take the images held over 536870912 bytes "
       "(512 MiB); release some with resources|close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Result<void> allowed = bridge::check_image_size(c.width, c.height, c.held);
    if (c.error.empty()) {
      EXPECT_TRUE(allowed.ok()) << allowed.error().message;
    } else {
      // Stops the test here if the size was allowed, because the next check reads the error, which
      // a successful result does not have.
      ASSERT_FALSE(allowed.ok());
      EXPECT_NE(allowed.error().message.find(c.error), std::string::npos)
          << allowed.error().message;
    }
  }
}

TEST(ImageLimitsTest, FormatsAreToldByTheirFirstBytes) {
  using namespace std::string_view_literals;
  // The `sv` suffix takes the length from the literal itself, so embedded NUL bytes count. Built
  // from a plain `const char*`, the icon rows would end at their first byte and become empty
  // strings.
  const struct {
    std::string_view data;
    std::optional<ImageFormat> format;
  } cases[] = {
      {"\x89PNG\r\n\x1a\nrest"sv, ImageFormat::kPng},
      {"\xff\xd8\xff\xe0"sv, ImageFormat::kJpeg},
      {"BM\x36\x03"sv, ImageFormat::kBmp},
      {"\0\0\1\0\1\0"sv, ImageFormat::kIco},
      {"\0\0\1\0\0\0"sv, std::nullopt},  // an icon directory without images
      {"\0\0\2\0\1\0"sv, std::nullopt},  // a cursor
      {"\x89PNG\r\n"sv, std::nullopt},
      {"GIF89a"sv, std::nullopt},
      {"<svg xmlns"sv, std::nullopt},
      {""sv, std::nullopt},
  };
  // A signature has to be complete: the PNG row cut off after `\r\n` lacks the last two of its
  // eight bytes and so counts as no format.
  for (const auto& c : cases) {
    EXPECT_EQ(bridge::image_format_of(c.data), c.format) << json(std::string(c.data)).dump();
  }
}

// Data that starts as a PNG does, unique per tag.
std::string png_data(std::string_view tag) {
  // The eight bytes are the full PNG signature, so this data passes the format check. Whether it
  // then decodes depends on the test having registered exactly the same bytes with the platform.
  return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(tag);
}

// Turns data into the JSON number array a page would send. The cast matters where `char` is
// signed: 0x89 has to become 137, since -119 would be refused as not being a byte.
json byte_array(std::string_view data) {
  json array = json::array();
  for (char c : data) array.push_back(static_cast<unsigned char>(c));
  return array;
}

class BridgeImagesTest : public BridgeTest {
 protected:
  // The first `image|from_bytes` message of a call, as the bridge script writes it.
  std::string reply_error(const std::string& message) {
    // Sends the raw message text instead of going through `call`, so a test controls the exact
    // size of the message. A missing reply comes back as the text "no reply", which then fails the
    // caller's comparison.
    auto reply = platform.post_message("main", kSitePage, message);
    if (!reply) return "no reply";
    const json parsed = json::parse(*reply);
    EXPECT_EQ(parsed["ok"], false) << *reply;
    return parsed.value("error", "");
  }
};

// Sends the same picture as a number array, as base64 text and as a byte payload, and expects the
// same size and pixels from the three.
TEST_F(BridgeImagesTest, BytesInEveryShapeDecodeIntoAnImageHeldUntilClosed) {
  // Two RGBA pixels, 2 x 1 x 4 = 8 bytes, with differing alpha values so that a lost or altered
  // alpha channel would show in the comparison below.
  const std::string pixels("\x01\x02\x03\xff\x04\x05\x06\x80", 8);
  platform.add_encoded_image(png_data("2x1"), Image{2, 1, pixels});
  start_bridge();
  const std::string data = png_data("2x1");

  const json expected_size = {{"width", 2}, {"height", 1}};
  std::vector<json> rids;
  auto from_array = call("image|from_bytes", {{"bytes", byte_array(data)}});
  ASSERT_TRUE(from_array.ok()) << from_array.error().message;
  auto from_base64 = call("image|from_bytes", {{"bytes", bridge::base64_encode(data)}});
  ASSERT_TRUE(from_base64.ok()) << from_base64.error().message;
  // A typed array or ArrayBuffer passed as the whole argument travels as a byte payload.
  auto payload_reply = platform.post_message(
      "main", kSitePage,
      R"({"id":7,"cmd":"image|from_bytes","bytes":")" + bridge::base64_encode(data) + "\"}");
  // Checked before the reply is dereferenced on the next line; an empty optional there would be
  // undefined behaviour.
  ASSERT_TRUE(payload_reply);
  const json from_payload = json::parse(*payload_reply);
  ASSERT_EQ(from_payload["ok"], true) << *payload_reply;

  // The raw reply wraps its result in an envelope with `ok` and `value`, whereas `call` hands back
  // the value itself, hence the extra lookup for the third image.
  for (const json& made : {*from_array, *from_base64, from_payload["value"]}) {
    EXPECT_EQ(made["width"], 2);
    EXPECT_EQ(made["height"], 1);
    rids.push_back(made["rid"]);
    EXPECT_EQ(*call("image|size", {{"rid", made["rid"]}}), expected_size);
    // Pixels travel back to the page as base64 text of the RGBA bytes, so the expectation encodes
    // the registered pixels the same way.
    EXPECT_EQ(*call("image|rgba", {{"rid", made["rid"]}}), bridge::base64_encode(pixels));
  }
  // Identical bytes still make separate images with ids of their own. The count of three shows
  // that decoding is not shared between them, which lets one be closed without touching another.
  EXPECT_NE(rids[0], rids[1]);
  EXPECT_EQ(platform.decoded_images(), 3u);

  // An image works wherever images are taken, and goes with resources|close.
  auto item = call("menu|new", {{"kind", "Icon"}});
  ASSERT_TRUE(item.ok());
  EXPECT_TRUE(call("menu|set_icon", {{"rid", (*item)["rid"]}, {"icon", rids[0]}}).ok());
  ASSERT_TRUE(call("resources|close", {{"rid", rids[0]}}).ok());
  // The error quotes the id that was asked for. The second image, made from the same data, has to
  // survive the closing of the first.
  EXPECT_EQ(call("image|size", {{"rid", rids[0]}}).error().message,
            "no image with resource id " + rids[0].dump());
  EXPECT_TRUE(call("image|size", {{"rid", rids[1]}}).ok());
}

TEST_F(BridgeImagesTest, BadBytesAreRefusedNamingTheOperationAndLeaveNothingBehind) {
  // The pixel strings stay empty because the declared sizes are what matters here. 100000 x 100000
  // breaks the side limit by far, 16385 breaks it by one, and 8192 x 8193 keeps to it but exceeds
  // the 256 MiB bound.
  platform.add_encoded_image(png_data("bomb"), Image{100000, 100000, {}});
  platform.add_encoded_image(png_data("wide"), Image{16385, 2, {}});
  platform.add_encoded_image(png_data("tall"), Image{8192, 8193, {}});
  platform.add_encoded_image(png_data("ok"), Image{1, 1, {}});
  start_bridge();
  // The rows follow the order in which a call can fail: the shape of the argument, the values
  // inside the array, the format of the data, the decoding, and last the size. The object with key
  // "0" is what a typed array turns into when it is passed through JSON.
  const struct {
    json args;
    std::string_view error;
  } cases[] = {
      {json::object(), "`image|from_bytes`: command image|from_bytes missing required key bytes"},
      {{{"bytes", json::object({{"0", 137}})}},
       "invalid type: map, expected an array of bytes or base64 text"},
      {{{"bytes", 5}}, "invalid type: integer `5`, expected an array of bytes or base64 text"},
      {{{"bytes", json::array({137, 256})}},
       "invalid value: integer `256` at index 1, expected a byte"},
      {{{"bytes", json::array({-1})}}, "invalid value: integer `-1` at index 0"},
      {{{"bytes", json::array({1.5})}}, "invalid value: floating point `1.5` at index 0"},
      {{{"bytes", json::array({"1"})}}, "invalid value: string \"1\" at index 0"},
      {{{"bytes", "not base64!"}}, "expected base64 text or an array of bytes"},
      {{{"bytes", json::array()}}, "image|from_bytes: the data is not a PNG, JPEG, ICO or BMP"},
      {{{"bytes", byte_array("GIF89a\x01\x00")}}, "image|from_bytes: the data is not a PNG"},
      {{{"bytes", byte_array("<svg/>")}}, "image|from_bytes: the data is not a PNG"},
      {{{"bytes", byte_array(png_data("unknown"))}},
       "image|from_bytes: the PNG data cannot be decoded: it is damaged"},
      {{{"bytes", byte_array(png_data("bomb"))}},
       "image|from_bytes: the image is 100000x100000 pixels, over the limit of 16384x16384"},
      {{{"bytes", byte_array(png_data("wide"))}}, "image|from_bytes: the image is 16385x2"},
      {{{"bytes", byte_array(png_data("tall"))}}, "over the limit of 268435456 bytes (256 MiB)"},
  };
  for (const auto& c : cases) {
    const Result<json> result = call("image|from_bytes", c.args);
    ASSERT_FALSE(result.ok()) << c.args.dump();
    // The table holds fragments, some without the name of the operation, so the name is looked for
    // separately below.
    EXPECT_NE(result.error().message.find(c.error), std::string::npos)
        << c.args.dump() << ": " << result.error().message;
    EXPECT_NE(result.error().message.find("image|from_bytes"), std::string::npos);
  }
  // Sizes over the bounds were refused before any pixels were made.
  EXPECT_EQ(platform.decoded_images(), 0u);

  // A hundred megabytes of numbers never reach the operation, and the page is told which
  // call was refused.
  std::string huge = R"({"id":9,"cmd":"image|from_bytes","args":{"bytes":[)";
  // The loop adds 32 characters at a time and stops once past the limit, so it overshoots by at
  // most 32. With the four closing characters that stays within the 64 spare bytes, and the string
  // need not grow again.
  huge.reserve(bridge::kMaxMessageBytes + 64);
  while (huge.size() <= bridge::kMaxMessageBytes) huge += "255,255,255,255,255,255,255,255,";
  // The final 0 follows the trailing comma and makes the text valid JSON, so the size is the one
  // thing wrong with the message.
  huge += "0]}}";
  EXPECT_EQ(reply_error(huge), "image|from_bytes: message of " + std::to_string(huge.size()) +
                                   " bytes exceeds the limit of 16777216 bytes");

  // Nothing was kept: the first image made now has the first resource id.
  auto made = call("image|from_bytes", {{"bytes", byte_array(png_data("ok"))}});
  ASSERT_TRUE(made.ok()) << made.error().message;
  // Had a refused call above registered an image, this id would be higher than 1.
  EXPECT_EQ(*made, (json{{"rid", 1}, {"width", 1}, {"height", 1}}));
}

// The bound covers the sum of the images a page has open, so a refusal can be cured by closing
// one.
TEST_F(BridgeImagesTest, ImagesHeldTogetherAreBounded) {
  // 256 MiB each: two fit in the 512 MiB pages may hold, a third waits for a release.
  platform.add_encoded_image(png_data("large"), Image{8192, 8192, {}});
  start_bridge();
  const json args = {{"bytes", byte_array(png_data("large"))}};
  auto first = call("image|from_bytes", args);
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(call("image|from_bytes", args).ok());
  auto third = call("image|from_bytes", args);
  ASSERT_FALSE(third.ok());
  EXPECT_NE(third.error().message.find("would take the images held over 536870912 bytes"),
            std::string::npos)
      << third.error().message;
  // Four zero bytes, a single pixel, no longer fit once 512 MiB are held. This shows that
  // `image|new` draws on the same budget as `image|from_bytes`.
  EXPECT_FALSE(call("image|new", {{"rgba", "AAAAAA=="}, {"width", 1}, {"height", 1}}).ok());
  // The third image was refused before its pixels were made, so the count stays at two.
  EXPECT_EQ(platform.decoded_images(), 2u);

  // Closing gives 256 MiB back, exactly what the repeated call needs.
  ASSERT_TRUE(call("resources|close", {{"rid", (*first)["rid"]}}).ok());
  EXPECT_TRUE(call("image|from_bytes", args).ok());
}

// Gives a test a home folder on disk with the application's data and cache folders, which pages
// may read, and a Pictures folder, which they may not read unasked.
class ImageFilesTest : public BridgeImagesTest {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so two different tests do not work in the same
    // folder.
    home = fs::temp_directory_path() /
           ("vlks-images-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left; a stale link or file would make the
    // set-up steps fail or change a result.
    fs::remove_all(home);
    app_data = home / ".local/share/vlks.play.example.com";
    app_cache = home / ".cache/vlks.play.example.com";
    pictures = home / "Pictures";
    for (const fs::path& folder : {app_data, app_cache, pictures}) fs::create_directories(folder);
    platform.set_home(home.string());
  }
  void TearDown() override { fs::remove_all(home); }

  // A file holding image data the platform decodes to 3x2 pixels.
  fs::path image_file(const fs::path& path) {
    // The path serves as the tag, so two files never share their data. Binary mode keeps the
    // `\r\n` inside the signature as it is on platforms that translate line ends.
    const std::string data = png_data(path.string());
    platform.add_encoded_image(data, Image{3, 2, {}});
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  Result<json> from_path(const fs::path& path) {
    return call("image|from_path", {{"path", path.string()}});
  }
  // Builds the whole expected message, with the path spelled as the page gave it. Tests compare it
  // for equality, so a hint that the file exists would fail them.
  std::string refusal(const fs::path& path) {
    return "image|from_path: " + path.string() +
           " is neither a file the player picked in an open dialog nor under the "
           "application's data or cache folders";
  }

  fs::path home, app_data, app_cache, pictures;
};

TEST_F(ImageFilesTest, TheApplicationsOwnFoldersMayBeRead) {
  const fs::path in_data = image_file(app_data / "portrait.png");
  const fs::path in_cache = image_file(app_cache / "cached.png");
  fs::create_directories(app_cache / "sub");
  start_bridge();
  auto made = from_path(in_data);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ((*made)["width"], 3);
  EXPECT_EQ((*made)["height"], 2);
  EXPECT_TRUE(from_path(in_cache).ok());
  // A path with `..` in it is judged by where it leads, and this one leads back into the cache
  // folder. `sub` was created above so that the step through it can be followed.
  EXPECT_TRUE(from_path(app_cache / "sub" / ".." / "cached.png").ok());
}

// Existing and missing files outside the permitted folders must get the same answer, or a page
// could probe the disk by comparing errors.
TEST_F(ImageFilesTest, OtherFilesAreRefusedWithoutTellingWhetherTheyExist) {
  const fs::path elsewhere = image_file(pictures / "mine.png");
  // This file really exists one level above the data folder, so the `..` row below would reach
  // readable image data if the path were judged by its text alone.
  image_file(home / ".local/share/other-game.png");
  start_bridge();
  const fs::path refused[] = {
      elsewhere,
      pictures / "missing.png",
      app_data / ".." / "other-game.png",
      home / ".local/share/vlks.play.example.com.png",  // a sibling sharing the name's start
      home / ".local/share/vlks.play.example.com",      // the folder itself
      home / ".config/vlks.play.example.com/settings.png",
  };
  for (const fs::path& path : refused) {
    auto result = from_path(path);
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error().message, refusal(path));
  }
  // These are errors in the argument, not refusals of a place. The NUL is added as a counted
  // string because a literal would end at it; C file functions would likewise stop there and open
  // `a.png` instead of the name given.
  const struct {
    std::string path;
    std::string_view error;
  } malformed[] = {
      {"portrait.png", "`image|from_path`: the path must be absolute"},
      {"", "`image|from_path`: the path must be absolute"},
      {(app_data / "a.png").string() + std::string(1, '\0') + ".txt", "holds a NUL character"},
  };
  for (const auto& c : malformed) {
    auto result = call("image|from_path", {{"path", c.path}});
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_NE(result.error().message.find(c.error), std::string::npos) << result.error().message;
  }
  // Two of the refused paths lead to files with registered image data, so a zero here shows that
  // neither was decoded behind the error.
  EXPECT_EQ(platform.decoded_images(), 0u);
}

// Being in a permitted folder is not enough: the path must also lead to a regular file of bounded
// size that holds a known format.
TEST_F(ImageFilesTest, OnlyRegularFilesWithinTheBoundAreRead) {
  fs::create_directories(app_data / "folder.png");
  const fs::path large = app_data / "large.png";
  { std::ofstream(large, std::ios::binary) << png_data("large"); }
  // The braces above closed the stream, so its data is on disk before the file is stretched to one
  // byte over 32 MiB. It still starts as a PNG does, leaving its size as the reason for refusal.
  fs::resize_file(large, bridge::kMaxEncodedImageBytes + 1);
  std::ofstream(app_data / "notes.txt") << "not an image";
  start_bridge();
  // Inside the application's own folders the errors may be specific, even about a missing file,
  // unlike the uniform refusal given elsewhere.
  const struct {
    fs::path path;
    std::string error;
  } cases[] = {
      {app_data / "folder.png", (app_data / "folder.png").string() + " is not a regular file"},
      {large, large.string() + " is larger than the limit of 33554432 bytes"},
      {app_data / "notes.txt", "the data is not a PNG, JPEG, ICO or BMP image"},
      {app_data / "missing.png", "cannot open " + (app_data / "missing.png").string()},
  };
  for (const auto& c : cases) {
    auto result = from_path(c.path);
    ASSERT_FALSE(result.ok()) << c.path;
    // `rfind` from position 0 can match at the very start alone, so this asks for the operation's
    // name as a prefix.
    EXPECT_EQ(result.error().message.rfind("image|from_path: ", 0), 0u) << result.error().message;
    EXPECT_NE(result.error().message.find(c.error), std::string::npos) << result.error().message;
  }
}

#ifndef _WIN32
// A link is judged by its target: one leading out of the data folder is refused, one staying
// within it is followed.
TEST_F(ImageFilesTest, LinksAndFifosDoNotLeadOutOrHoldTheLoop) {
  const fs::path mine = image_file(pictures / "mine.png");
  fs::create_symlink(mine, app_data / "link.png");
  fs::create_directory_symlink(pictures, app_data / "pictures");
  const fs::path inside = image_file(app_data / "inside.png");
  fs::create_symlink(inside, app_data / "inner-link.png");
  // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing ever
  // does so here, so a plain open would hang the test.
  ASSERT_EQ(::mkfifo((app_data / "pipe.png").c_str(), 0600), 0);
  start_bridge();
  // The message names the link as the page wrote it and does not disclose where it points.
  EXPECT_EQ(from_path(app_data / "link.png").error().message, refusal(app_data / "link.png"));
  EXPECT_EQ(from_path(app_data / "pictures" / "mine.png").error().message,
            refusal(app_data / "pictures" / "mine.png"));
  EXPECT_TRUE(from_path(app_data / "inner-link.png").ok());
  // Opened without waiting for a writer, then refused.
  EXPECT_EQ(from_path(app_data / "pipe.png").error().message,
            "image|from_path: " + (app_data / "pipe.png").string() + " is not a regular file");
}
#endif

TEST_F(ImageFilesTest, FilesThePlayerPickedMayBeRead) {
  const fs::path mine = image_file(pictures / "mine.png");
  const fs::path second = image_file(pictures / "second.png");
  const fs::path third = image_file(pictures / "third.png");
  // The answers are used up in order by the `dialog|open` calls below: a folder, one file, a
  // cancelled dialog, then two files. Reordering the calls would pair them with the wrong answers.
  platform.answer_file_dialogs({std::vector<std::string>{pictures.string()},
                                std::vector<std::string>{mine.string()}, std::nullopt,
                                std::vector<std::string>{second.string(), third.string()}});
  start_bridge();
  // Taken before any dialog was shown, this proves that the later success comes from the player's
  // choice.
  EXPECT_FALSE(from_path(mine).ok());
  // A chosen folder opens nothing inside it.
  ASSERT_TRUE(call("dialog|open", {{"directory", true}}).ok());
  EXPECT_EQ(from_path(mine).error().message, refusal(mine));

  // A single choice comes back as a plain string, while the call with `multiple` further down
  // returns an array.
  ASSERT_EQ(*call("dialog|open"), mine.string());
  auto made = from_path(mine);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ((*made)["width"], 3);
  // Named another way, it is the same file.
  EXPECT_TRUE(from_path(pictures / "." / "mine.png").ok());

  ASSERT_TRUE(call("dialog|open")->is_null());  // cancelled: nothing more
  // Having picked one file in Pictures does not open its neighbours, and the cancelled dialog
  // added nothing.
  EXPECT_FALSE(from_path(second).ok());
  ASSERT_EQ(call("dialog|open", {{"multiple", true}})->size(), 2u);
  EXPECT_TRUE(from_path(second).ok());
  EXPECT_TRUE(from_path(third).ok());
  EXPECT_EQ(from_path(pictures / "other.png").error().message, refusal(pictures / "other.png"));
}

}  // namespace
}  // namespace velkaris::shell::testing
