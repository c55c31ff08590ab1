#pragma once
// The user-interface language, chosen once at start-up from the locale
// variables (LC_ALL, then LC_MESSAGES, then LANG: the first that is set).
#include "strings/StringTable.h"

#include <string>

struct LanguageChoice {
  UiLanguage language = UiLanguage::English;
  bool chineseUi = false;     // also selects the Chinese release notes
  bool rightToLeft = false;   // Hebrew lays windows out from the right
  const char* localeName = "en_US";  // for number and date formatting
};

// zh_CN, zh_TW, zh_HK, zh_SG → Chinese; he → Hebrew; pl → Polish; else English.
// Any codeset or modifier ("zh_TW.UTF-8", "pl_PL@euro") is ignored.
LanguageChoice ChooseLanguage(const std::string& localeValue);

// The locale value in effect for messages, from the environment.
std::string LocaleFromEnvironment();

// Chooses from the environment and calls SetUiLanguage; the caller keeps
// the choice (the application stores chineseUi in its process state).
LanguageChoice ApplyLanguageFromEnvironment();
