// The file-system module, on each platform's own implementation: folders made and told apart
// from files, the errors it gives, and paths to and from UTF-8 with names beyond ASCII (which
// on Windows must reach the wide API unchanged).
#include "shell/file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace velkaris::shell {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("velkaris-file-system-test-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

constexpr const char* kChineseFolder = "游戏数据";

TEST_F(FileSystemTest, NamesBeyondAsciiRoundTripAndReachTheDisk) {
  const fs::path folder = root_ / path_from_utf8(kChineseFolder) / path_from_utf8("存档");
  EXPECT_EQ(utf8_of(path_from_utf8(kChineseFolder)), kChineseFolder);
  EXPECT_EQ(utf8_of(folder.filename()), "存档");
  Result<bool> made = make_folders(folder);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_TRUE(*made);
  // What the standard library sees under that name is the same folder.
  EXPECT_TRUE(fs::is_directory(root_ / fs::path(u8"游戏数据") / fs::path(u8"存档")));
  EXPECT_TRUE(is_folder(folder));
  made = make_folders(folder);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_FALSE(*made) << "there already";

  const fs::path file = folder / path_from_utf8("头像.png");
  std::ofstream(file) << "x";
  Result<fs::path> real = real_path(file);
  ASSERT_TRUE(real.ok()) << real.error().message;
  EXPECT_TRUE(real->is_absolute());
  EXPECT_EQ(utf8_of(real->filename()), "头像.png");
  EXPECT_FALSE(is_folder(file));
  remove_file(file);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileSystemTest, AFileInTheWayAndMissingPathsAreErrors) {
  std::ofstream(root_ / "file") << "not a folder";
  for (const fs::path& folder : {root_ / "file", root_ / "file" / "below"}) {
    Result<bool> made = make_folders(folder);
    ASSERT_FALSE(made.ok()) << folder;
    EXPECT_FALSE(made.error().message.empty());
  }
  EXPECT_FALSE(is_folder(root_ / "missing"));
  Result<fs::path> missing = real_path(root_ / "missing" / "a.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "No such file or directory");
  // Only the existing part has to be there.
  Result<fs::path> weak = weakly_real_path(root_ / "missing" / ".." / "missing2");
  ASSERT_TRUE(weak.ok()) << weak.error().message;
  EXPECT_EQ(weak->filename(), "missing2");
  EXPECT_EQ(weak->parent_path().filename(), root_.filename());
}

TEST(FileSystemText, InvalidUtf8BecomesAReplacementCharacterOnWindows) {
  const std::string invalid =
      "a\xff"
      "b";
#ifdef _WIN32
  EXPECT_EQ(utf8_of(path_from_utf8(invalid)),
            "a\xEF\xBF\xBD"
            "b");
#else
  // POSIX paths are bytes: kept as they are.
  EXPECT_EQ(utf8_of(path_from_utf8(invalid)), invalid);
#endif
}

}  // namespace
}  // namespace velkaris::shell
