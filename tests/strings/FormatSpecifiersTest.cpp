#include "strings/FormatSpecifiers.h"

#include <gtest/gtest.h>

namespace {

struct SpecifierCase {
  const char* text;
  std::vector<std::string> expected;
};

TEST(FormatSpecifiers, FindsConversionsInOrder) {
  const SpecifierCase cases[] = {
      {"Setup Complete", {}},
      {"", {}},
      {"%s\xEF\xBC\x9A%s", {"%s", "%s"}},  // full-width colon between two texts
      {"%s:V%s", {"%s", "%s"}},
      {"%02d.%02d.%02d", {"%02d", "%02d", "%02d"}},
      {"%s\xEF\xBC\x9A%.2fGB", {"%s", "%.2f"}},
      {"%s:%d", {"%s", "%d"}},
      {"%-10s|%*d|%lld|%zu", {"%-10s", "%*d", "%lld", "%zu"}},
      {"100%% done", {}},
      {"%%s is literal", {}},
      {"%%%d", {"%d"}},
  };
  for (const SpecifierCase& c : cases) {
    EXPECT_EQ(ExtractFormatSpecifiers(c.text), c.expected) << c.text;
  }
}

// A percent sign that starts no conversion would still be read by printf, so
// it is reported and must then match across languages like a real conversion.
TEST(FormatSpecifiers, ReportsStrayPercentSigns) {
  const SpecifierCase cases[] = {
      {"ends with %", {"%"}},
      {"%y and %s", {"%y", "%s"}},
      {"50% sure", {"% s"}},  // printf reads "% s" as a conversion with the blank flag
  };
  for (const SpecifierCase& c : cases) {
    EXPECT_EQ(ExtractFormatSpecifiers(c.text), c.expected) << c.text;
  }
}

}  // namespace
