#include "strings/StringTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "strings/StringData.h"
#include "util/Log.h"

namespace {

constexpr std::array<UiLanguage, 4> kLanguages = {UiLanguage::Chinese, UiLanguage::English,
                                                  UiLanguage::Hebrew, UiLanguage::Polish};

// One language's texts as std::string so LoadText can hand out references
// that live as long as the process.  Immutable after construction.
struct LoadedTable {
  std::vector<int> ids;  // ascending
  std::vector<std::string> texts;
};

std::atomic<UiLanguage> g_language{UiLanguage::English};

const LoadedTable& TableOf(UiLanguage language) {
  // Built once on first use; function-local static initialisation is thread-safe.
  static const std::array<LoadedTable, kLanguages.size()> tables = [] {
    std::array<LoadedTable, kLanguages.size()> built;
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
      const StringTableView view = GetStringTableView(kLanguages[i]);
      built[i].ids.reserve(view.count);
      built[i].texts.reserve(view.count);
      for (std::size_t k = 0; k < view.count; ++k) {
        built[i].ids.push_back(view.entries[k].id);
        built[i].texts.emplace_back(view.entries[k].text);
      }
    }
    return built;
  }();
  return tables[static_cast<std::size_t>(language)];
}

// Index of `id` in the language's table, or -1.
long FindIndex(const LoadedTable& table, int id) {
  const auto found = std::lower_bound(table.ids.begin(), table.ids.end(), id);
  if (found == table.ids.end() || *found != id) return -1;
  return found - table.ids.begin();
}

// Logs a missing id once per language; repeating it on every repaint would
// bury the log without telling anything new.
void ReportMissing(UiLanguage language, int id) {
  static std::mutex mutex;  // guards reported
  static std::set<std::pair<int, int>> reported;
  std::lock_guard<std::mutex> lock(mutex);
  if (reported.emplace(static_cast<int>(language), id).second) {
    WriteLog("LoadText: no text for id %d in language %s", id, UiLanguageCode(language));
  }
}

bool IsKnownLanguage(UiLanguage language) {
  return std::find(kLanguages.begin(), kLanguages.end(), language) != kLanguages.end();
}

}  // namespace

void SetUiLanguage(UiLanguage language) {
  if (IsKnownLanguage(language)) g_language.store(language);
}

UiLanguage GetUiLanguage() { return g_language.load(); }

const std::string& LoadText(int id) { return LoadText(GetUiLanguage(), id); }

const std::string& LoadText(UiLanguage language, int id) {
  static const std::string empty;
  if (!IsKnownLanguage(language)) language = UiLanguage::English;
  const LoadedTable& table = TableOf(language);
  const long index = FindIndex(table, id);
  if (index < 0) {
    ReportMissing(language, id);
    return empty;
  }
  return table.texts[static_cast<std::size_t>(index)];
}

bool HasText(UiLanguage language, int id) {
  return IsKnownLanguage(language) && FindIndex(TableOf(language), id) >= 0;
}

std::vector<int> AllTextIds() {
  // The generator refuses tables whose id sets differ, so any one table holds them all.
  return TableOf(UiLanguage::English).ids;
}

const char* UiLanguageCode(UiLanguage language) {
  switch (language) {
    case UiLanguage::Chinese: return "zh";
    case UiLanguage::English: return "en";
    case UiLanguage::Hebrew: return "he";
    case UiLanguage::Polish: return "pl";
  }
  return "?";
}
