/*
 * Turns a locale value into the interface language and its settings, reads that value from the
 * first non-empty locale variable, and hands the chosen language to the string table.
 */
#include "platform/Language.h"

#include <cstdlib>

LanguageChoice ChooseLanguage(const std::string& localeValue) {
  // When neither '.' nor '@' occurs, find_first_of gives npos and the whole value is kept; an
  // unset environment gives "", which ends in English.
  const std::string name = localeValue.substr(0, localeValue.find_first_of(".@"));
  const std::string language = name.substr(0, name.find('_'));
  // Chinese must match the full name, so "zh" alone or "zh_MO" falls through to English.
  if (name == "zh_CN" || name == "zh_TW" || name == "zh_HK" || name == "zh_SG")
    return {UiLanguage::Chinese, true, false, "zh_CN"};
  if (language == "he") return {UiLanguage::Hebrew, false, true, "he_IL"};
  if (language == "pl") return {UiLanguage::Polish, false, false, "pl_PL"};
  return {};
}

std::string LocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

LanguageChoice ApplyLanguageFromEnvironment() {
  const LanguageChoice choice = ChooseLanguage(LocaleFromEnvironment());
  SetUiLanguage(choice.language);
  return choice;
}
