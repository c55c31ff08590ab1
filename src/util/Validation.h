#pragma once
// Validators for text typed into dialogs.  Each searches the whole text (an
// unanchored pattern accepts a text that merely contains a match) and
// answers false for empty text.  Patterns are compiled per call; they only
// run on user input.
#include <string>

bool IsEmailText(const std::string& textUtf8);
bool IsPositiveNumberText(const std::string& textUtf8);
bool IsMobileNumberText(const std::string& textUtf8);
