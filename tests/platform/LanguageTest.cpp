/*
 * ChooseLanguage maps a locale string to a UI language, a Chinese-UI flag and a right-to-left
 * flag. ApplyLanguageFromEnvironment reads the locale variables, makes the result current for
 * GetUiLanguage and returns the choice.
 */
#include "platform/Language.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Chinese needs a zh region other than MO, since zh_MO falls to English. "plx_XX" shows that a
// matching prefix is not enough, and "he" with no region still selects Hebrew.
TEST(Language, LocaleTableChoosesTheStringTable) {
  const struct {
    const char* locale;
    UiLanguage language;
    bool chinese;
    bool rightToLeft;
  } cases[] = {
      {"zh_CN.UTF-8", UiLanguage::Chinese, true, false},
      {"zh_TW", UiLanguage::Chinese, true, false},
      {"zh_HK.Big5HKSCS", UiLanguage::Chinese, true, false},
      {"zh_SG.GBK", UiLanguage::Chinese, true, false},
      {"zh_MO.UTF-8", UiLanguage::English, false, false},
      {"he_IL.UTF-8", UiLanguage::Hebrew, false, true},
      {"he", UiLanguage::Hebrew, false, true},
      {"pl_PL.UTF-8", UiLanguage::Polish, false, false},
      {"pl_PL@euro", UiLanguage::Polish, false, false},
      {"de_DE.UTF-8", UiLanguage::English, false, false},
      {"plx_XX", UiLanguage::English, false, false},
      {"C", UiLanguage::English, false, false},
      {"", UiLanguage::English, false, false},
  };
  for (const auto& c : cases) {
    const LanguageChoice choice = ChooseLanguage(c.locale);
    EXPECT_EQ(choice.language, c.language) << c.locale;
    EXPECT_EQ(choice.chineseUi, c.chinese) << c.locale;
    EXPECT_EQ(choice.rightToLeft, c.rightToLeft) << c.locale;
  }
}

// LC_ALL wins, then LC_MESSAGES, then LANG. An empty LC_MESSAGES is skipped as if unset, and with
// all three unset the choice is English.
TEST(Language, FirstSetVariableWinsAndIsApplied) {
  setenv("LANG", "pl_PL.UTF-8", 1);
  setenv("LC_MESSAGES", "", 1);
  setenv("LC_ALL", "zh_HK.UTF-8", 1);
  EXPECT_EQ(ApplyLanguageFromEnvironment().language, UiLanguage::Chinese);
  EXPECT_EQ(GetUiLanguage(), UiLanguage::Chinese);
  // Each call re-reads the environment, so the Chinese flag follows the current variables.
  EXPECT_TRUE(ApplyLanguageFromEnvironment().chineseUi);

  unsetenv("LC_ALL");
  EXPECT_EQ(ApplyLanguageFromEnvironment().language, UiLanguage::Polish);
  EXPECT_EQ(GetUiLanguage(), UiLanguage::Polish);
  EXPECT_FALSE(ApplyLanguageFromEnvironment().chineseUi);

  setenv("LC_MESSAGES", "he_IL.UTF-8", 1);
  EXPECT_EQ(ApplyLanguageFromEnvironment().language, UiLanguage::Hebrew);
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
  EXPECT_EQ(ApplyLanguageFromEnvironment().language, UiLanguage::English);
}

}  // namespace
