/*
 * Checks the folder routines against the test's HOME. The Get routines create their folder and
 * return it with a trailing slash, while the Default...Path routines only compute the path. The
 * program folder is the executable's path cut after its last slash. The resource folder is
 * Resources/ beside the program if it exists, otherwise usr/share/ravik under the installed
 * prefix.
 */
#include "platform/Folders.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(Folders, PerUserFoldersFollowXdgAndAreCreated) {
  const std::string home = TestHome();
  const struct {
    std::string (*routine)();
    std::string expected;
  } cases[] = {
      {GetDataFolder, home + "/.local/share/Ravik/"},
      {GetDefaultPicFolder, home + "/Pictures/Ravik/"},
      {GetDefaultVideoFolder, home + "/Videos/Ravik/"},
      {GetInstallFolder, home + "/.local/share/Ravik/Install/"},
  };
  for (const auto& c : cases) {
    // The folder is removed first, so the routine itself must create it.
    fs::remove_all(c.expected);
    EXPECT_EQ(c.routine(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
    // A second call on an existing folder must give the same answer and not fail.
    EXPECT_EQ(c.routine(), c.expected) << "an existing folder is fine";
  }
}

TEST(Folders, DefaultMediaPathsAloneCreateNothing) {
  const std::string home = TestHome();
  fs::remove_all(home + "/Pictures/Ravik");
  fs::remove_all(home + "/Videos/Ravik");
  EXPECT_EQ(DefaultPicFolderPath(), home + "/Pictures/Ravik/");
  EXPECT_EQ(DefaultVideoFolderPath(), home + "/Videos/Ravik/");
  EXPECT_FALSE(fs::exists(home + "/Pictures/Ravik"));
  EXPECT_FALSE(fs::exists(home + "/Videos/Ravik"));
}

TEST(Folders, DataFolderIsCreatedOnAFreshAccountWithoutParents) {
  const std::string fresh = TestHome() + "/fresh/share";
  fs::remove_all(TestHome() + "/fresh");
  // The caller's XDG_DATA_HOME is saved and put back, so later tests keep the runner's data home;
  // nothing under "fresh" exists, so parents must be created too.
  const std::string saved = std::getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", fresh.c_str(), 1);
  EXPECT_EQ(GetDataFolder(), fresh + "/Ravik/");
  EXPECT_TRUE(fs::is_directory(fresh + "/Ravik"));
  setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
  // The path is cut after the last '/': "/ravik" gives "/", and a bare name with no slash gives an
  // empty folder.
  EXPECT_EQ(ProgramFolderFromExecutable("/opt/ravik/bin/ravik"), "/opt/ravik/bin/");
  EXPECT_EQ(ProgramFolderFromExecutable("/ravik"), "/");
  EXPECT_EQ(ProgramFolderFromExecutable("ravik"), "");

  const std::string program = GetProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  // platform_tests is this test program, so the folder must be the one holding the running
  // executable.
  EXPECT_TRUE(fs::exists(program + "platform_tests"));
  EXPECT_EQ(GetResourceFolder(), program + "Resources/") << "the build tree has Resources/ beside the program";
}

TEST(Folders, ResourceFolderIsBesideTheProgramOrUnderTheInstalledPrefix) {
  const std::string root = TestHome() + "/layouts/";
  const struct {
    const char* name;
    std::vector<std::string> folders;  // created below root
    std::string expected;              // below root
  } cases[] = {
      {"build tree", {"usr/bin/Resources"}, "usr/bin/Resources/"},
      {"installed", {"usr/bin", "usr/share/ravik"}, "usr/share/ravik/"},
      {"both: the build tree wins", {"usr/bin/Resources", "usr/share/ravik"}, "usr/bin/Resources/"},
      {"neither", {"usr/bin"}, "usr/bin/Resources/"},
  };
  for (const auto& c : cases) {
    // Each layout starts from an empty root, so folders from an earlier case cannot change the
    // choice.
    fs::remove_all(root);
    for (const std::string& folder : c.folders) fs::create_directories(root + folder);
    // With neither folder present, the answer still falls back to Resources/ beside the program.
    EXPECT_EQ(ResourceFolderFor(root + "usr/bin/"), root + c.expected) << c.name;
  }
  fs::remove_all(root);
  // An empty program folder gives a bare relative "Resources/".
  EXPECT_EQ(ResourceFolderFor(""), "Resources/") << "an unreadable program folder stays relative";
}

}  // namespace
