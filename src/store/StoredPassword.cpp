#include "store/StoredPassword.h"

#include "util/Log.h"

#include <array>
#include <cstdint>
#include <random>

namespace {

// Earlier releases decoded into a 128-byte buffer; longer bodies were never
// produced by an encoder (the longest is 2 + 95 + 5 digits).
constexpr size_t kMaxBody = 128;

int SignedByte(char c) { return static_cast<int8_t>(c); }

int ByteSum(const char* bytes, size_t count) {
  int sum = 0;
  for (size_t i = 0; i < count; ++i) sum += SignedByte(bytes[i]);
  return sum;
}

size_t CountCodePoints(const std::string& text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

int RandomBelow(int limit) {
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, limit - 1)(generator);
}

void LogRejected() {
  // The stored text is as good as the password itself, so it never reaches the log.
  WriteLog("RealStr:%s DecStr:%s\n", "<redacted>", "");
}

}  // namespace

std::string EncodeStoredPassword(const std::string& passwordUtf8) {
  // Step 0 with shift 0 leaves the body as it is: the password would stand in
  // the file in clear text, one time in 960.  A shift of 1 to 95 never does.
  return EncodeStoredPassword(passwordUtf8, RandomBelow(10), 1 + RandomBelow(95));
}

std::string EncodeStoredPassword(const std::string& passwordUtf8, int step, int shift) {
  if (passwordUtf8.empty()) return {};
  step = ((step % 10) + 10) % 10;
  shift = ((shift % 96) + 96) % 96;

  std::string body;
  body += static_cast<char>(passwordUtf8.size() + 32);
  body += static_cast<char>(step + 32);
  body += passwordUtf8;
  body += std::to_string(ByteSum(passwordUtf8.data(), passwordUtf8.size()));

  for (size_t j = 0; j < body.size(); ++j) {
    int c = SignedByte(body[j]) + static_cast<int>(j) * step + shift;
    if (c > 127) c = (c - 128) % 96 + 32;
    body[j] = static_cast<char>(c);
  }
  body += static_cast<char>(shift + 32);
  return "#" + body;
}

std::string DecodeStoredPassword(const std::string& stored) {
  if (CountCodePoints(stored) < 3 || stored[0] != '#') return {};
  const std::string v = stored.substr(1);
  const size_t length = v.size();
  const size_t bodyLength = length - 1;
  if (bodyLength > kMaxBody) return {};

  const int last = SignedByte(v[length - 1]);
  const int shift = last - 32;
  int second = SignedByte(v[1]);
  if (second < last) second += 96 + 96 * ((last - second - 1) / 96);
  const int step = (second - last) / 2;

  std::array<char, kMaxBody> buffer{};
  for (size_t i = 0; i < bodyLength; ++i) {
    int x = SignedByte(v[i]) - static_cast<int>(i) * step - shift;
    if (x < 32) x += 96 + 96 * ((31 - x) / 96);
    buffer[i] = static_cast<char>(x);
  }

  const int n = SignedByte(buffer[0]) - 32;
  if (n < 0 || static_cast<size_t>(n) > length) return {};
  // A length that runs past the decoded body can only name bytes that were
  // never stored; earlier releases ended up with an empty password here too.
  if (2 + static_cast<size_t>(n) > bodyLength) {
    LogRejected();
    return {};
  }

  const char* password = buffer.data() + 2;
  const int sum = ByteSum(password, static_cast<size_t>(n));
  int64_t checksum = 0;
  for (size_t i = 2 + static_cast<size_t>(n); i < bodyLength; ++i) {
    const char c = buffer[i];
    if (c < '0' || c > '9') continue;
    checksum = checksum * 10 + (c - '0');
    if (checksum > INT32_MAX) break;  // no sum of 128 bytes comes near this
  }

  if (n == 0 || checksum != sum) {
    LogRejected();
    return {};
  }
  return std::string(password, static_cast<size_t>(n));
}
