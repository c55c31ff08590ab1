#pragma once
// Reversible scrambling of passwords kept in Camera.db ("#" + body + shift).
// The format must stay readable by every earlier release, so the arithmetic
// is fixed; it hides a password from a casual look, it does not protect it.
#include <string>

// Empty password gives empty text.  The step (0..9) and shift (1..95) are
// chosen at random; any choice decodes the same way (a shift of 0 too, which
// earlier releases may have written).
std::string EncodeStoredPassword(const std::string& passwordUtf8);

// The same with the random choices given, for tests and reproducible data.
// Values outside the ranges above are folded into them.
std::string EncodeStoredPassword(const std::string& passwordUtf8, int step, int shift);

// The password, or empty text for any invalid stored text.  A checksum
// mismatch writes one log line in which the stored text is redacted.
std::string DecodeStoredPassword(const std::string& stored);
