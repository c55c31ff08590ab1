#include "util/Versions.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(Versions, TextToVersionPacksThreeParts) {
  const struct {
    const char* text;
    int packed;
  } cases[] = {
      {"1.2.3", 1 * 65536 + 2 * 256 + 3},
      {"01.02.03", 1 * 65536 + 2 * 256 + 3},
      {"3.10.255", 3 * 65536 + 10 * 256 + 255},
      {"2x.1.y", 2 * 65536 + 256},  // leading digits only, none is 0
      {"1.2", 0},
      {"1.2.3.4", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToVersion(c.text), c.packed) << c.text;
}

TEST(Versions, VersionToTextUnpacksWithTwoDigits) {
  EXPECT_EQ(VersionToText(1 * 65536 + 2 * 256 + 3), "01.02.03");
  EXPECT_EQ(VersionToText(TextToVersion("12.34.56")), "12.34.56");
  EXPECT_EQ(VersionToText(0), "00.00.00");
}

TEST(Versions, FileVersionHasFourNumbersFromTheBuild) {
  const std::string text = GetFileVersionText();
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << text;
  EXPECT_EQ(text.rfind(RAVIK_VERSION_TEXT, 0), 0u) << text;
}

}  // namespace
