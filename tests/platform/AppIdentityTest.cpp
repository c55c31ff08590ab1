// The identity the program gives the desktop must be the entry the package
// installs; any other name leaves a Wayland window without the entry's icon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/AppIdentity.h"

TEST(AppIdentity, NamesTheDesktopEntryThePackageInstalls) {
  const char* packaging = std::getenv("RAVIK_PACKAGING_DIR");
  ASSERT_NE(packaging, nullptr);
  const std::string id = DesktopEntryId();
  EXPECT_EQ(id.find(".desktop"), std::string::npos) << "an id, not a file name: " << id;
  const std::filesystem::path entry = std::filesystem::path(packaging) / (id + ".desktop");
  std::ifstream file(entry);
  ASSERT_TRUE(file) << entry << " is not among the packaged desktop entries";
  std::string firstLine;
  std::getline(file, firstLine);
  EXPECT_EQ(firstLine, "[Desktop Entry]");
}
