#pragma once
// Internal: the compiled-in tables produced at build time from
// resources/strings/*.tsv by the string table generator.  Not for use
// outside src/strings; callers go through StringTable.h.
#include <cstddef>

#include "strings/StringTable.h"

struct StringEntry {
  int id;
  const char* text;  // UTF-8, never null, never empty (the generator refuses empty texts)
};

struct StringTableView {
  const StringEntry* entries;  // sorted by id, no duplicates
  std::size_t count;
};

StringTableView GetStringTableView(UiLanguage language);
