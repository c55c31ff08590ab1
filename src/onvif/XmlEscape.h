#pragma once
// Text put into the XML Ravik sends: user names, tokens, preset names.
#include <string>
#include <string_view>

namespace onvif {

// `text` escaped for element content and for attribute values in double or
// single quotes.  Control characters that XML 1.0 cannot carry at all (every
// one below 0x20 but tab, line feed and carriage return) are dropped, so a
// stray byte in a name can never make the whole request unreadable.
std::string EscapeXml(std::string_view text);

}  // namespace onvif
