#include "util/FileSystem.h"
#include "util/TextConvert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(TextConvert, NonAsciiNamesSurviveEveryConversion) {
  const std::string names[] = {"Wohnzimmer Kamera", "客厅摄像头", "מצלמה", "Kuchnia łąka"};
  for (const std::string& name : names) {
    EXPECT_EQ(FromUtf8(ToUtf8(name)), name);
    EXPECT_EQ(ToAnsi(name), name);
  }
}

TEST(TextConvert, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(FromUtf8(std::string("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(FromUtf8(std::string("\xE5\xAE")), "\xEF\xBF\xBD\xEF\xBF\xBD");  // cut short
  EXPECT_EQ(FromUtf8(std::string("\xC0\xAF")), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong '/'
}

TEST(TextConvert, FixedFieldStopsAtZeroOrAtItsSize) {
  const char field[8] = {'c', 'a', 'm', 0, 'x', 'x', 'x', 'x'};
  EXPECT_EQ(FromUtf8(field, sizeof field), "cam");
  const char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(FromUtf8(full, sizeof full), "abcd");
}

TEST(FileSystem, DeleteFolderTreeRemovesNestedFoldersButNotLinkTargets) {
  const fs::path root = fs::path(std::getenv("HOME")) / "delete-tree";
  const fs::path outside = fs::path(std::getenv("HOME")) / "kept";
  fs::create_directories(root / "a" / "b" / "c");
  fs::create_directories(outside);
  std::ofstream(root / "top.txt") << "x";
  std::ofstream(root / "a" / "b" / "deep.txt") << "x";
  std::ofstream(outside / "keep.txt") << "x";
  fs::create_directory_symlink(outside, root / "a" / "link");

  DeleteFolderTree(root.string());
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  DeleteFolderTree(root.string());  // already gone: nothing to do, no failure
}

}  // namespace
