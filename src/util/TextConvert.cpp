/*
 * ToUtf8 and ToAnsi return the text as it is. FromUtf8 copies valid UTF-8 sequences, replaces each
 * byte that does not start one with U+FFFD, and resumes at the next byte.
 */
#include "util/TextConvert.h"

#include <cstring>

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when invalid.
size_t ValidSequenceLength(const unsigned char* text, size_t size, size_t i) {
  const unsigned char lead = text[i];
  if (lead < 0x80) return 1;
  size_t length;
  unsigned minimum;
  unsigned codePoint;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is invalid. Its lead byte becomes U+FFFD, and its
  // remaining bytes then fail as lead bytes one by one.
  if (i + length > size) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((text[i + k] & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (text[i + k] & 0x3F);
  }
  // Example: C0 80 decodes to 0, which is below the two-byte minimum 0x80, so overlong forms are
  // refused. Values past U+10FFFF are refused too.
  if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
  return length;
}

}  // namespace

std::string ToUtf8(const std::string& text) { return text; }

std::string ToAnsi(const std::string& text) { return text; }

std::string FromUtf8(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = ValidSequenceLength(data, bytes.size(), i);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      ++i;
    } else {
      text.append(bytes, i, length);
      i += length;
    }
  }
  return text;
}

std::string FromUtf8(const char* bytes, size_t maxLength) {
  if (!bytes) return {};
  // A field with no zero byte is taken whole, all maxLength bytes.
  const void* end = std::memchr(bytes, 0, maxLength);
  const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - bytes) : maxLength;
  return FromUtf8(std::string(bytes, length));
}
