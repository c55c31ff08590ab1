#pragma once
// Text conversions.  All text inside Ravik is UTF-8, and the 8-bit code page
// of the process is UTF-8 too, so names in any script survive every step.
// FromUtf8 is the one place where bytes from outside (camera messages, files)
// become text: invalid sequences turn into U+FFFD instead of passing on.
#include <cstddef>
#include <string>

std::string ToUtf8(const std::string& text);
std::string ToAnsi(const std::string& text);
std::string FromUtf8(const std::string& bytes);
// A fixed-size field: stops at the first zero byte or after maxLength bytes.
std::string FromUtf8(const char* bytes, size_t maxLength);
