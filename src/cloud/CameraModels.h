#pragma once
// Camera models as the cloud list names them: the numeric "deviceType" turns
// into a three-character model code, which is looked up in the model table.
// Pure functions; any thread.
#include <string>

// The two camera lines the table's kind column tells apart, named as the
// update service names their firmware documents.  Kestro cameras differ in
// their firmware number, their upgrade, their alarm schedule and their
// notifications (the settings pages); Pallun cameras are every other row.
inline constexpr int kKestroKind = 8;
inline constexpr int kPallunKind = 9;

struct CameraModelRow {
  const char* code;
  int group;
  int kind;  // kKestroKind or kPallunKind; 0 for the unmatched row "000"
};

// The decimal text of deviceType; a two-digit text gets a leading "0";
// 8 and 9 give "080" and "091"; other numbers stay as written ("5", "123").
std::string ModelCodeOf(int deviceType);

// Index of the last table row whose code equals code exactly, or -1.
int FindModelRow(const std::string& code);

// The row at index (0 <= index < CameraModelCount()).
const CameraModelRow& CameraModelAt(int index);
int CameraModelCount();
