#pragma once
// printf conversions inside a translated text.  Texts are handed to
// printf-style formatting with arguments fixed in code, so every language
// must carry the same conversions in the same order; a dropped or swapped
// "%s" would read the wrong argument at run time.
#include <string>
#include <string_view>
#include <vector>

// The conversions of `text` in order, each as written ("%s", "%02d", "%lld").
// "%%" is a literal percent sign and is not listed.  A '%' that does not
// start a valid conversion is listed as "%" plus the offending character
// (or "%" alone at the end), so a stray percent sign must also appear in
// every language at the same place in the sequence.
std::vector<std::string> ExtractFormatSpecifiers(std::string_view text);
