#pragma once
// The user-visible texts of Ravik, looked up by their numeric id in one of
// four languages.  The tables are compiled into the library from the files
// in resources/strings/, so no file has to be found at run time.
//
// Threads: LoadText and HasText may be called from any thread; the tables are
// immutable.  The current language is one atomic value, normally set once at
// start-up before any window exists.
#include <string>
#include <vector>

enum class UiLanguage { Chinese, English, Hebrew, Polish };

void SetUiLanguage(UiLanguage language);
UiLanguage GetUiLanguage();

// The text of `id` in the current language.
const std::string& LoadText(int id);

// The text of `id` in `language`.  An unknown id returns an empty text and
// writes one log line (once per id and language, so a window repainting a
// missing label does not flood the log).  The returned reference stays valid
// for the life of the process.
const std::string& LoadText(UiLanguage language, int id);

bool HasText(UiLanguage language, int id);

// Every id that has a text, in ascending order.
std::vector<int> AllTextIds();

// Short name of the language ("zh", "en", "he", "pl"), used in log lines and tests.
const char* UiLanguageCode(UiLanguage language);
