#pragma once
// The checks a typed account and password pass before anything is sent.
// Pure; any thread.
#include <string>

// 0 when the input may be sent, else the id of the text to show.  The
// account's form is judged first, so a malformed account is reported even
// when the password is also wrong.  Lengths count characters, not bytes.
int LoginInputError(const std::string& accountUtf8, const std::string& passwordUtf8);
