#pragma once
// Little-endian field access on IOCtrl payloads.  Callers check the payload
// size against the layout before reading; these helpers do no bounds checks.
#include <cstddef>
#include <cstdint>
#include <string>

inline void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutI32(uint8_t* at, int32_t v) { PutU32(at, static_cast<uint32_t>(v)); }
inline void PutI64(uint8_t* at, int64_t v) {
  auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline uint32_t GetU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline int32_t GetI32(const uint8_t* at) { return static_cast<int32_t>(GetU32(at)); }
inline int64_t GetI64(const uint8_t* at) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | at[i];
  return static_cast<int64_t>(u);
}

// A text field: the bytes up to the first zero, or the whole field when it
// is full (a text that fills its field has no terminator).
inline std::string GetText(const uint8_t* at, size_t width) {
  size_t n = 0;
  while (n < width && at[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(at), n);
}

// Writes text into a zero-filled field; the caller has checked that it fits.
inline void PutText(uint8_t* at, size_t width, const std::string& text) {
  size_t n = text.size() < width ? text.size() : width;
  for (size_t i = 0; i < n; ++i) at[i] = static_cast<uint8_t>(text[i]);
  for (size_t i = n; i < width; ++i) at[i] = 0;
}
