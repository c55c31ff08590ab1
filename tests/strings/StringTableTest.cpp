/*
 * Checks the generated string table through its public functions. It checks the exact ascending
 * set of ids from AllTextIds, and that every id has non-empty text in all four languages with the
 * same format conversions as English. It also checks a sample of texts byte for byte, and that
 * Hebrew and Polish differ from English except for listed ids. An unknown id must give empty text
 * with one log line. The current-language LoadText must return the same stored string as the
 * explicit-language call. ExpectedIds drives every per-id loop, so a new text must be added there
 * too.
 */
#include "strings/StringTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "strings/FormatSpecifiers.h"
#include "util/Log.h"

namespace {

// Every per-language loop walks this list, so a language added to UiLanguage is only checked once
// it is listed here.
constexpr UiLanguage kAllLanguages[] = {UiLanguage::Chinese, UiLanguage::English,
                                        UiLanguage::Hebrew, UiLanguage::Polish};

// Builds the ids in ascending order from ranges and single values. The first test compares the
// whole vector, so AllTextIds must also return them sorted and without repeats.
std::vector<int> ExpectedIds() {
  std::vector<int> ids;
  for (int id = 101; id <= 283; ++id) ids.push_back(id);
  for (int id : {1159, 57344, 57345, 57664, 57665}) ids.push_back(id);
  for (int id = 59136; id <= 59141; ++id) ids.push_back(id);
  for (int id : {60001, 60002, 60003, 60004, 60005}) ids.push_back(id);  // Ravik's own texts after the product's
  for (int id = 60010; id <= 60016; ++id) ids.push_back(id);             // the pane's overlays
  for (int id : {60020, 60021}) ids.push_back(id);                       // the microphone's notices
  for (int id = 60030; id <= 60043; ++id) ids.push_back(id);             // keyboard sheet and automatic quality
  for (int id = 60050; id <= 60052; ++id) ids.push_back(id);             // the camera's pinned identity
  for (int id = 60100; id <= 60117; ++id) ids.push_back(id);             // names of icon-only controls, placeholders
  for (int id = 60200; id <= 60225; ++id) ids.push_back(id);             // local (RTSP) cameras
  for (int id = 60300; id <= 60321; ++id) ids.push_back(id);             // the Add Camera dialog's search
  for (int id = 60340; id <= 60358; ++id) ids.push_back(id);             // ONVIF camera controls
  return ids;
}

TEST(StringTable, HoldsExactlyTheProductIds) {
  const std::vector<int> expected = ExpectedIds();
  // Guards the list itself: 101..283 gives 183 ids, and the singles and ranges after it bring the
  // total to 310. A range edited without updating this count fails here, before the table is
  // compared.
  ASSERT_EQ(expected.size(), 310u);
  EXPECT_EQ(AllTextIds(), expected);
}

TEST(StringTable, EveryIdHasTextInEveryLanguageWithTheSameConversions) {
  for (int id : ExpectedIds()) {
    // English is the reference. The comparison is of the whole specifier sequence, so a
    // translation that reorders %s and %d fails as surely as one that drops a conversion.
    const auto englishSpecifiers = ExtractFormatSpecifiers(LoadText(UiLanguage::English, id));
    for (UiLanguage language : kAllLanguages) {
      SCOPED_TRACE(std::string(UiLanguageCode(language)) + " id " + std::to_string(id));
      EXPECT_TRUE(HasText(language, id));
      const std::string& text = LoadText(language, id);
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(ExtractFormatSpecifiers(text), englishSpecifiers);
    }
  }
}

struct ExactText {
  UiLanguage language;
  int id;
  const char* text;
};

// Texts the product shows verbatim, including the blanks that other texts are
// glued to (257 and 258 frame a number, 280 follows the title).
TEST(StringTable, KeepsTheProductTextsExactly) {
  // Whitespace is compared exactly, so trimming texts when the table is built would break 110, 257
  // and 258.
  const ExactText cases[] = {
      {UiLanguage::English, 281, "OK"},
      {UiLanguage::Chinese, 281, "确定"},
      {UiLanguage::English, 254, "Loading..."},
      {UiLanguage::Chinese, 254, "加载中..."},
      {UiLanguage::English, 255, "Setting..."},
      {UiLanguage::Chinese, 255, "设置中..."},
      {UiLanguage::English, 133, "Connectting..."},
      {UiLanguage::English, 110, " "},
      {UiLanguage::Chinese, 110, " "},
      {UiLanguage::English, 257, "Mouse no action, wait "},
      {UiLanguage::English, 258, " minutes to hide the toolbar"},
      {UiLanguage::Chinese, 258, " 分钟后隐藏工具栏"},
      {UiLanguage::English, 101,
       "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
      {UiLanguage::English, 1159, "Ravik\n\nRavik\n\n\nRavik.Document\nRavik.Document"},
      {UiLanguage::Chinese, 169, "智能侦测报警"},
      {UiLanguage::Chinese, 170, "智能侦测报警"},
      {UiLanguage::Hebrew, 57344, "Ravik"},
      {UiLanguage::Polish, 57344, "Ravik"},
  };
  for (const ExactText& c : cases) {
    EXPECT_EQ(LoadText(c.language, c.id), c.text) << UiLanguageCode(c.language) << " id " << c.id;
  }
}

TEST(StringTable, SecondInstanceMessageJoinsTitleAndNotice) {
  // Only the joined string is checked, so text may move between 57344 and 280 as long as the
  // concatenation stays the same.
  EXPECT_EQ(LoadText(UiLanguage::English, 57344) + LoadText(UiLanguage::English, 280),
            "Ravik is already running!\nIf the taskbar does not exist, check the Task Manager.");
  EXPECT_EQ(LoadText(UiLanguage::Chinese, 57344) + LoadText(UiLanguage::Chinese, 280),
            "Ravik已经运行！\n若任务栏不存在，请查看任务管理器");
}

// A Hebrew or Polish entry equal to the English one is almost always a text
// that was copied and never translated.  These are the ones that are the same
// on purpose: the product name, key names and abbreviations.
TEST(StringTable, TranslationsAreNotEnglishCopies) {
  // These are ids whose translation may equal the English text. The EXPECT_EQ compares two
  // booleans, so an allowlisted id that later gets a real translation fails too, and must then be
  // removed from its set.
  const std::set<int> sameInHebrew = {110, 278, 279, 1159, 57344, 59138, 59139, 60223};
  const std::set<int> sameInPolish = {110, 169, 178, 278, 279, 281, 1159, 57344, 59138, 59139, 60223};
  for (int id : ExpectedIds()) {
    const std::string& english = LoadText(UiLanguage::English, id);
    EXPECT_EQ(LoadText(UiLanguage::Hebrew, id) == english, sameInHebrew.count(id) == 1) << "he id " << id;
    EXPECT_EQ(LoadText(UiLanguage::Polish, id) == english, sameInPolish.count(id) == 1) << "pl id " << id;
  }
}

// Collects log lines for each test. TearDown passes an empty sink so the lambda capturing this
// fixture is not kept after the fixture is destroyed.
class UnknownIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  void TearDown() override { SetLogSink({}); }
  std::vector<std::string> lines;
};

TEST_F(UnknownIdTest, GivesEmptyTextAndLogsOnce) {
  // Covers zero, a negative id, and the neighbours of the valid ranges: 100 is just below 101, 284
  // just past 283, and 1158 just below 1159. It also covers a large id.
  for (int id : {0, -1, 100, 284, 1158, 99999}) {
    lines.clear();
    EXPECT_FALSE(HasText(UiLanguage::English, id));
    EXPECT_EQ(LoadText(UiLanguage::English, id), "");
    // A repeated lookup of the same unknown id must add no line. lines.clear() before each id
    // shows that each new unknown id still gets its own line.
    EXPECT_EQ(LoadText(UiLanguage::English, id), "");  // asked again: no second line
    ASSERT_EQ(lines.size(), 1u) << "id " << id;
    // The single line must contain the id's decimal digits.
    EXPECT_NE(lines[0].find(std::to_string(id)), std::string::npos) << lines[0];
  }
}

TEST_F(UnknownIdTest, KnownIdLogsNothing) {
  // 281 is in the Polish allowlist, which is why its Polish text equals English.
  EXPECT_EQ(LoadText(UiLanguage::Polish, 281), "OK");
  EXPECT_TRUE(lines.empty());
}

TEST(StringTable, CurrentLanguageSelectsTheTable) {
  // Restores the global language afterwards, so later tests in this program run with the language
  // they started with. A failing EXPECT does not skip the restore.
  const UiLanguage saved = GetUiLanguage();
  for (UiLanguage language : kAllLanguages) {
    SetUiLanguage(language);
    EXPECT_EQ(GetUiLanguage(), language);
    // Compares addresses: the one-argument LoadText must hand back a reference to the very string
    // the two-argument form returns, not an equal copy.
    EXPECT_EQ(&LoadText(254), &LoadText(language, 254)) << UiLanguageCode(language);
  }
  SetUiLanguage(saved);
}

}  // namespace
