// The order in which typed input is judged: the account's form first, then
// the password's length.
#include <gtest/gtest.h>

#include "signin/LoginInput.h"
#include "strings/TextIds.h"

namespace {

struct InputCase {
  const char* account;
  const char* password;
  int expected;
};

TEST(LoginInput, AccountFormIsJudgedBeforePasswordLength) {
  const InputCase cases[] = {
      {"abc", "123456", TextId::kInvalidPhone},               // three letters: a phone number, not an e-mail
      {"abc", "1", TextId::kInvalidPhone},                    // the account is reported first
      {"me@home", "12", TextId::kInvalidEmail},               // "@" without a valid address, short password
      {"", "123456", TextId::kInvalidPhone},
      {"user@ravik.test", "12345", TextId::kPasswordLength},  // 5
      {"user@ravik.test", "123456", 0},                   // 6
      {"user@ravik.test", "1234567890123456", 0},         // 16
      {"user@ravik.test", "12345678901234567", TextId::kPasswordLength},  // 17
      {"13800138000", "phone-pass1", 0},
      {"1380013800", "phone-pass1", TextId::kInvalidPhone},   // one digit short
      {"user@ravik.test", "\xD7\xA1\xD7\x99\xD7\xA1\xD7\x9E\xD7\x94!", 0},  // 6 characters, 11 bytes
  };
  for (const InputCase& c : cases) {
    EXPECT_EQ(LoginInputError(c.account, c.password), c.expected)
        << "account \"" << c.account << "\", password \"" << c.password << "\"";
  }
}

}  // namespace
