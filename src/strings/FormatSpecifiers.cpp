/*
 * Scans the text left to right, skipping ordinary characters and "%%" pairs. At each other '%' it
 * consumes printf syntax in order: flags, width ('*' or digits), '.' precision, length letters,
 * then one conversion letter. For example, "%-08.3lf" reads flags "-0", width 8, precision 3,
 * length "l" and conversion "f".
 */
#include "strings/FormatSpecifiers.h"

#include <cstring>

namespace {

// strchr also matches the terminating NUL, so '\0' is excluded explicitly in each test.
bool IsFlag(char c) { return std::strchr("-+ #0", c) != nullptr && c != '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLength(char c) { return std::strchr("hlLqjzt", c) != nullptr && c != '\0'; }
bool IsConversion(char c) { return std::strchr("diouxXeEfFgGaAcspn", c) != nullptr && c != '\0'; }

}  // namespace

std::vector<std::string> ExtractFormatSpecifiers(std::string_view text) {
  std::vector<std::string> found;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      i += 2;
      continue;
    }
    const std::size_t start = i++;
    while (i < text.size() && IsFlag(text[i])) ++i;
    if (i < text.size() && text[i] == '*') {
      ++i;
    } else {
      while (i < text.size() && IsDigit(text[i])) ++i;
    }
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (i < text.size() && text[i] == '*') {
        ++i;
      } else {
        while (i < text.size() && IsDigit(text[i])) ++i;
      }
    }
    while (i < text.size() && IsLength(text[i])) ++i;
    if (i < text.size() && IsConversion(text[i])) {
      ++i;
      found.emplace_back(text.substr(start, i - start));
    } else {
      // Not a conversion: keep the percent sign and the character after it.
      const std::size_t end = start + 1 < text.size() ? start + 2 : start + 1;
      found.emplace_back(text.substr(start, end - start));
      i = end;
    }
  }
  return found;
}
