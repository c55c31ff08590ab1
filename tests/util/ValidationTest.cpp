#include "util/Validation.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  bool (*check)(const std::string&);
  const char* name;
  const char* text;
  bool expected;
};

const Case kCases[] = {
    {IsEmailText, "email", "user.name+tag@example.com", true},
    {IsEmailText, "email", "write to me at ann@mail.example.org please", true},
    {IsEmailText, "email", "ann@localhost", false},
    {IsEmailText, "email", "ann@example.c", false},
    {IsEmailText, "email", "", false},
    {IsPositiveNumberText, "positive", "10", true},
    {IsPositiveNumberText, "positive", "007", true},
    {IsPositiveNumberText, "positive", "0", false},
    {IsPositiveNumberText, "positive", "000", false},
    {IsPositiveNumberText, "positive", "-5", false},
    {IsPositiveNumberText, "positive", "12a", false},
    {IsPositiveNumberText, "positive", "", false},
    {IsMobileNumberText, "mobile", "13912345678", true},
    {IsMobileNumberText, "mobile", "15012345678", true},
    {IsMobileNumberText, "mobile", "17012345678", true},
    {IsMobileNumberText, "mobile", "18812345678", true},
    {IsMobileNumberText, "mobile", "14512345678", true},
    {IsMobileNumberText, "mobile", "14712345678", true},
    {IsMobileNumberText, "mobile", "19712345678", true},
    {IsMobileNumberText, "mobile", "013912345678", true},
    {IsMobileNumberText, "mobile", "8613912345678", true},
    {IsMobileNumberText, "mobile", "1795113912345678", true},
    {IsMobileNumberText, "mobile", "1,012345678", true},  // the comma is a set member
    {IsMobileNumberText, "mobile", "16012345678", false},
    {IsMobileNumberText, "mobile", "1391234567", false},
    {IsMobileNumberText, "mobile", "14612345678", false},
    {IsMobileNumberText, "mobile", "19812345678", false},
    {IsMobileNumberText, "mobile", "", false},
};

TEST(Validation, PatternsAcceptAndRejectTheListedTexts) {
  for (const Case& c : kCases) EXPECT_EQ(c.check(c.text), c.expected) << c.name << ": \"" << c.text << '"';
}

}  // namespace
