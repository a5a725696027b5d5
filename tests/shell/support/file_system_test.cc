// The file-system module, on each platform's own implementation: paths worked out by the
// platform's rules, folders made and told apart from files, the errors it gives, and names
// beyond ASCII (which on Windows must reach the wide API unchanged).
#include "shell/support/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velkaris::shell {
namespace {

namespace fs = std::filesystem;

// u8string() gives UTF-8 on every platform, whereas string() would use the narrow native encoding
// on Windows. The cast only turns char8_t bytes into the char bytes the module works with.
std::string text_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The reverse of text_of: a char8_t view makes the path constructor read the bytes as UTF-8
// whatever the system's code page.
fs::path path_of(const std::string& text) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The computations agree with std::filesystem::path on the platform, which the module's
// Windows rules are written after.
TEST(PathText, AgreesWithTheStandardLibrarysPathRules) {
  const char* const paths[] = {
      "",
      ".",
      "..",
      "a",
      "a/",
      "a/.",
      "a/..",
      "a/b/..",
      "a/b/../",
      "./a",
      "../a",
      "../../a/..",
      "a//b///c",
      "/",
      "/..",
      "/../a",
      "/a/./b//c/../d/",
      "a.tar.gz",
      ".bashrc",
      "a/b.",
      "a/..b",
      "/a/b/c.txt",
      "//server/share/x",
#ifdef _WIN32
      "C:",
      "C:\\",
      "C:/a/../..",
      "C:a\\..",
      "c:\\a\\b\\",
      "D:etc",
      "\\\\server\\share\\..",
      "C:\\a/b\\c",
      "\\a",
      "C:..",
#endif
  };
  for (const char* text : paths) {
    const fs::path path = path_of(text);
    SCOPED_TRACE(text);
    // Trailing separators count: "a/b/../" becomes "a/", while "a/.." becomes "." and the empty
    // path stays empty.
    EXPECT_EQ(normal_path(text), text_of(path.lexically_normal()));
    EXPECT_EQ(is_absolute_path(text), path.is_absolute());
    EXPECT_EQ(has_root(text), path.has_root_path());
    // As the path operations use it: of a normal path.
    EXPECT_EQ(root_of(normal_path(text)), text_of(path.lexically_normal().root_path()));
    EXPECT_EQ(parent_of(text), text_of(path.parent_path()));
    EXPECT_EQ(file_name_of(text), text_of(path.filename()));
    // A leading dot does not start an extension, so ".bashrc" has none; "a/b." has the extension
    // "." and "a.tar.gz" has ".gz".
    EXPECT_EQ(extension_of(text), text_of(path.extension()));
    for (const char* below : paths) {
      SCOPED_TRACE(below);
      // Every path is joined with every other and with itself. This covers an absolute right side,
      // which replaces the left one, and an empty one, which adds a trailing separator to a name.
      EXPECT_EQ(join_path(text, below), text_of(path / path_of(below)));
    }
  }
}

TEST(PathText, TellsWhatLiesBelowAFolderNameByName) {
  const std::string folder = normal_path("/home/player/.local/share/vlks");
  const struct {
    const char* path;
    bool below;
  } cases[] = {
      {"/home/player/.local/share/vlks/a.png", true},
      {"/home/player/.local/share/vlks/x/a.png", true},
      {"/home/player/.local/share/vlks", false},
      {"/home/player/.local/share/vlks/", false},
      {"/home/player/.local/share/vlks.png", false},
      {"/home/player/.local/share/other/a.png", false},
      {"home/player/.local/share/vlks/a.png", false},
  };
  for (const auto& c : cases) {
    // Both sides are normalised first. The comparison goes by whole names: "vlks.png" begins with
    // the folder's text but is not below it, and the folder itself is not below itself.
    EXPECT_EQ(is_below(normal_path(c.path), folder), c.below) << c.path;
  }
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests of this fixture do not share files.
    const fs::path root =
        fs::temp_directory_path() /
        ("velkaris-file-system-test-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an aborted run may have left, since TearDown would not have run then.
    fs::remove_all(root);
    fs::create_directories(root);
    root_ = text_of(root);
  }
  void TearDown() override { fs::remove_all(path_of(root_)); }

  std::string root_;
};

TEST_F(FileSystemTest, NamesBeyondAsciiReachTheDisk) {
  const std::string folder = join_path(join_path(root_, "游戏数据"), "存档");
  // The value tells whether anything was made: true the first time, false when the folder was
  // there already. Both are successes.
  Result<bool> made = make_folders(folder);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_TRUE(*made);
  // What the standard library sees under that name is the same folder.
  EXPECT_TRUE(fs::is_directory(path_of(root_) / fs::path(u8"游戏数据") / fs::path(u8"存档")));
  EXPECT_TRUE(is_folder(folder));
  made = make_folders(folder);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_FALSE(*made) << "there already";

  const std::string file = join_path(folder, "头像.png");
  // The temporary stream closes at the end of this statement, so the file is complete and no
  // longer open when it is resolved and removed below.
  std::ofstream(path_of(file)) << "x";
  Result<std::string> real = real_path(file);
  ASSERT_TRUE(real.ok()) << real.error().message;
  EXPECT_TRUE(is_absolute_path(*real));
  // Only the last name is compared, as the temporary folder may itself be reached through a link
  // that real_path resolves.
  EXPECT_EQ(file_name_of(*real), "头像.png");
  EXPECT_TRUE(fs::exists(path_of(*real)));
  EXPECT_FALSE(is_folder(file));
  remove_file(file);
  EXPECT_FALSE(fs::exists(path_of(file)));
}

TEST_F(FileSystemTest, AFileInTheWayAndMissingPathsAreErrors) {
  std::ofstream(path_of(join_path(root_, "file"))) << "not a folder";
  // The file stands once where the folder itself should be and once where a parent of it should
  // be.
  for (const std::string& folder : {join_path(root_, "file"), join_path(root_, "file/below")}) {
    Result<bool> made = make_folders(folder);
    ASSERT_FALSE(made.ok()) << folder;
    EXPECT_FALSE(made.error().message.empty());
  }
  EXPECT_FALSE(is_folder(join_path(root_, "missing")));
  Result<std::string> missing = real_path(join_path(root_, "missing/a.png"));
  ASSERT_FALSE(missing.ok());
  // The wording is compared exactly and on every platform, Windows included.
  EXPECT_EQ(missing.error().message, "No such file or directory");
  // Only the existing part has to be there.
  Result<std::string> weak = weakly_real_path(join_path(root_, "missing/../missing2"));
  ASSERT_TRUE(weak.ok()) << weak.error().message;
  EXPECT_EQ(file_name_of(*weak), "missing2");
  // The missing folder and the ".." after it cancel out, leaving "missing2" directly under the
  // test's folder.
  EXPECT_EQ(file_name_of(parent_of(*weak)), file_name_of(root_));
}

TEST(NativePath, InvalidUtf8BecomesAReplacementCharacterOnWindows) {
  // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
  // one.
  const std::string invalid =
      "a\xff"
      "b";
#ifdef _WIN32
  // One bad byte gives one U+FFFD, and its neighbours are kept.
  EXPECT_EQ(native_path(invalid),
            L"a\xFFFD"
            L"b");
  EXPECT_EQ(native_path("游戏"), L"\x6E38\x620F");
#else
  // POSIX paths are bytes: kept as they are.
  EXPECT_EQ(native_path(invalid), invalid);
#endif
}

}  // namespace
}  // namespace velkaris::shell
