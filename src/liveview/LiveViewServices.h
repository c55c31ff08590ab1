#pragma once
// What the live view needs from the rest of the program, installed once by
// the view (or a test) before the grid is created: the Camera.db connection
// for pane indices and the layout.  Any thread may call the functions.
#include <string>

class CCameraDB;

// Null turns storing off (tests without a database).
void SetLiveViewDatabase(CCameraDB* db);
CCameraDB* LiveViewDatabase();

// SetVideoWndIndex on the installed database; nothing without one.
void StoreVideoWndIndex(const std::string& uid, int index);
