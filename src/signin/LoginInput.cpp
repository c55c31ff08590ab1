#include "signin/LoginInput.h"

#include "strings/TextIds.h"
#include "util/Validation.h"

namespace {

// Characters, so that a password typed in Hebrew or Chinese is measured as
// the user sees it.
size_t CharacterCount(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

int LoginInputError(const std::string& account, const std::string& password) {
  const bool emailForm = account.find('@') != std::string::npos;
  if (emailForm && !IsEmailText(account)) return TextId::kInvalidEmail;
  if (!emailForm && !IsMobileNumberText(account)) return TextId::kInvalidPhone;
  const size_t length = CharacterCount(password);
  if (length < 6 || length > 16) return TextId::kPasswordLength;
  return 0;
}
