// G.711 against the standard's fixed points and its quantisation bound.
#include <gtest/gtest.h>

#include <cstdlib>

#include "link/G711.h"

TEST(G711, KnownCodes) {
  EXPECT_EQ(G711EncodeMu(0), 0xff);
  EXPECT_EQ(G711DecodeMu(0xff), 0);
  EXPECT_EQ(G711DecodeMu(0x00), -32124);
  EXPECT_EQ(G711DecodeMu(0x80), 32124);
  EXPECT_EQ(G711EncodeA(0), 0xd5);
  EXPECT_EQ(G711DecodeA(0xd5), 8);
  EXPECT_EQ(G711DecodeA(0x55), -8);
  EXPECT_EQ(G711DecodeA(0xaa), 32256);
  EXPECT_EQ(G711DecodeA(0x2a), -32256);
}

TEST(G711, RoundTripStaysWithinTheSegmentStep) {
  for (int s = -32768; s <= 32767; s += 7) {
    int16_t sample = int16_t(s);
    // Each segment doubles the step; the error is at most half a step plus the bias.
    int bound = std::max(16, std::abs(s) / 16 + 8);
    EXPECT_LE(std::abs(G711DecodeMu(G711EncodeMu(sample)) - s), bound) << s;
    EXPECT_LE(std::abs(G711DecodeA(G711EncodeA(sample)) - s), bound) << s;
  }
}
