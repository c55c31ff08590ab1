#pragma once
// Version texts: the program's own four-number version and the packed
// three-number firmware versions cameras report.
#include <string>

// "a.b.c.d" of this build (from the project version; missing parts are 0).
std::string GetFileVersionText();

// "<program> a.b.c.d": the line every Ravik program prints for --version.
std::string ProgramVersionLine(const std::string& program);

// Packed firmware version (a << 16 | b << 8 | c) as "%02d.%02d.%02d".
std::string VersionToText(int packed);

// "a.b.c" → a * 65536 + b * 256 + c; each part's leading digits count, none
// is 0; any other number of dot-separated parts gives 0.
int TextToVersion(const std::string& text);

// Kept for callers that gate on the operating-system version; every system
// Ravik runs on has what they need.
bool IsVistaSp2OrLater();
