#include "util/Validation.h"

#include <regex>

namespace {

bool SearchPattern(const std::string& text, const char* pattern) {
  if (text.empty()) return false;
  try {
    return std::regex_search(text, std::regex(pattern, std::regex::ECMAScript));
  } catch (const std::regex_error&) {
    return false;  // a text the engine cannot handle is not valid input
  }
}

}  // namespace

bool IsEmailText(const std::string& textUtf8) {
  return SearchPattern(textUtf8, R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})");
}

bool IsPositiveNumberText(const std::string& textUtf8) {
  return SearchPattern(textUtf8, R"(^[0-9]*[1-9][0-9]*$)");
}

bool IsMobileNumberText(const std::string& textUtf8) {
  // The commas inside the brackets are set members; kept so that the accepted
  // numbers stay exactly those of earlier releases.
  return SearchPattern(textUtf8,
                       R"(^(0|86|17951)?((1[3,5,7,8][0-9])|(14[5,7])|(17[0,6,7,8])|(19[7]))\d{8}$)");
}
