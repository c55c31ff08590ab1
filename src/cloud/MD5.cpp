/*
 * Computes the MD5 digest of a regular file. FileDigest feeds the file to Update, which gathers
 * bytes into 64-byte blocks and runs Transform on each full block; Finish then pads the message,
 * appends its bit length and reads the digest out of the four state words. The context is wiped
 * after Finish, and Transform clears its working words.
 */
#include "cloud/MD5.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cerrno>
#include <cstring>

#include "util/Hex.h"

namespace {

// The working context of one digest.
struct Md5Context {
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  // Message length in bits, kept as a 64-bit count split over two words.
  uint32_t bitCount[2] = {0, 0};  // low half first
  // Bytes not yet transformed; between calls fewer than 64 are waiting here.
  unsigned char block[64] = {};
};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left-rotation amount for each of the 64 steps, one pattern of four per round.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n comes only from kShift (4 to 23), so neither shift is by 0 or 32.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t x[16];
  // Reads the block as sixteen little-endian 32-bit words.
  for (int i = 0; i < 16; ++i) {
    x[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
           (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Four rounds of 16 steps; each round has its own mixing function f and its own order g of
  // message words, e.g. step 16 uses word (5*16+1)%16 = 1.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t rotated = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = rotated;
  }
  // The block's result is added to the state it started from, not stored in its place.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  std::memset(x, 0, sizeof x);
}

void Update(Md5Context& ctx, const unsigned char* input, size_t length) {
  // Bytes already buffered: after 100 bytes bitCount[0] is 800, 800>>3 = 100, and 100 & 63 = 36.
  size_t index = (ctx.bitCount[0] >> 3) & 0x3F;
  uint32_t addedBits = static_cast<uint32_t>(length << 3);
  ctx.bitCount[0] += addedBits;
  // A wrap of the low word carries into the high word; the next line adds the bits that length<<3
  // lost in the 32-bit cast.
  if (ctx.bitCount[0] < addedBits) ctx.bitCount[1]++;
  ctx.bitCount[1] += static_cast<uint32_t>(static_cast<uint64_t>(length) >> 29);
  size_t room = 64 - index;
  size_t i = 0;
  // Completes the buffered block first, then transforms whole 64-byte blocks straight from input
  // without copying them.
  if (length >= room) {
    std::memcpy(&ctx.block[index], input, room);
    Transform(ctx.state, ctx.block);
    for (i = room; i + 63 < length; i += 64) Transform(ctx.state, input + i);
    index = 0;
  }
  // The tail (fewer than 64 bytes) waits in the buffer for the next Update or Finish.
  std::memcpy(&ctx.block[index], input + i, length - i);
}

std::array<unsigned char, 16> Finish(Md5Context& ctx) {
  unsigned char bits[8];
  // The length is taken before padding, which changes the count, and stored low byte first.
  for (int i = 0; i < 8; ++i) bits[i] = static_cast<unsigned char>(ctx.bitCount[i / 4] >> ((i % 4) * 8));
  size_t index = (ctx.bitCount[0] >> 3) & 0x3F;
  // Pads to 56 bytes into a block so the 8 length bytes complete it: at index 36 this adds 20
  // bytes, at 60 it adds 60 to reach the next block's 56.
  size_t padLength = index < 56 ? 56 - index : 120 - index;
  static const unsigned char padding[64] = {0x80};
  Update(ctx, padding, padLength);
  Update(ctx, bits, 8);
  std::array<unsigned char, 16> digest;
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(ctx.state[i / 4] >> ((i % 4) * 8));
  ctx = Md5Context{};  // wipe
  return digest;
}

}  // namespace

bool CMD5::FileDigest(const std::string& path, std::string& hexText) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  Md5Context ctx;
  unsigned char buffer[1024];
  for (;;) {
    std::memset(buffer, 0, sizeof buffer);
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried; any other error or end of file ends the input.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    Update(ctx, buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  std::array<unsigned char, 16> digest = Finish(ctx);
  hexText = HexText(digest.data(), digest.size());
  return true;
}
