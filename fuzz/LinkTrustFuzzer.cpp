// libFuzzer harness for what the link's trust reads from outside: the pin
// file (a file anyone with the user's rights may have damaged), the TLS
// server name a camera endpoint decodes into a UID, and the protocol list
// (ALPN) a client offers the camera end.  Whatever parses must format again
// and parse to the same value; a picked protocol lies inside the offer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/LinkMessages.h"
#include "link/LinkPinStore.h"
#include "link/LinkTls.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::map<std::string, LinkKeyHash> pins, again;
  size_t damaged = 0, damagedAgain = 0;
  std::string why;
  if (ParseLinkPins(text, &pins, &damaged, &why)) {
    Check(pins.size() <= kMaxPins);
    for (const auto& [uid, key] : pins) Check(IsValidLinkUid(uid));
    Check(ParseLinkPins(FormatLinkPins(pins), &again, &damagedAgain, &why));
    Check(again == pins && damagedAgain == 0);
  } else {
    Check(pins.empty());
  }

  std::string uid;
  if (LinkServerNameToUid(text, &uid)) {
    Check(IsValidLinkUid(uid));
    Check(LinkUidToServerName(uid) == text);
  }

  const unsigned char* picked = nullptr;
  unsigned char pickedSize = 0;
  if (SelectLinkProtocol(nullptr, &picked, &pickedSize, data, unsigned(size), nullptr) == SSL_TLSEXT_ERR_OK) {
    Check(picked > data && picked + pickedSize <= data + size);
    Check(std::string(reinterpret_cast<const char*>(picked), pickedSize) == kLinkAlpnName);
  }
  return 0;
}
