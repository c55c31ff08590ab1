#include "videolib/AnnexB.h"

namespace videolib {

namespace {
// Position of the next 00 00 01 at or after pos, or size.
size_t NextStartCode(const uint8_t* d, size_t size, size_t pos) {
  for (size_t i = pos; i + 2 < size; ++i)
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
  return size;
}
}  // namespace

void ForEachNal(const uint8_t* data, size_t size,
                const std::function<void(int, const uint8_t*, size_t)>& visit) {
  size_t sc = NextStartCode(data, size, 0);
  while (sc < size) {
    const size_t begin = sc + 3;
    size_t next = NextStartCode(data, size, begin);
    size_t end = next;
    // A four-byte start code leaves a zero that belongs to the next code.
    while (end > begin && next < size && data[end - 1] == 0) --end;
    if (begin < end) visit(data[begin] & 0x1f, data + begin, end - begin);
    sc = next;
  }
}

bool HasIdr(const uint8_t* data, size_t size) {
  bool idr = false;
  ForEachNal(data, size, [&](int type, const uint8_t*, size_t) { idr |= type == 5; });
  return idr;
}

std::vector<uint8_t> ParameterSets(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  bool sps = false;
  ForEachNal(data, size, [&](int type, const uint8_t* nal, size_t n) {
    if (type != 7 && type != 8) return;
    sps |= type == 7;
    static const uint8_t kStart[4] = {0, 0, 0, 1};
    out.insert(out.end(), kStart, kStart + 4);
    out.insert(out.end(), nal, nal + n);
  });
  if (!sps) out.clear();
  return out;
}

}  // namespace videolib
