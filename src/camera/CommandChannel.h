#pragma once
// The command channel: a request goes to the camera through the video
// library and is remembered as pending (one entry per camera and answer
// type, in the IOSendInfo table); the answer arrives on a library thread and
// is routed to the settings window open for the camera's pane; the sweep
// turns an entry that outlived its time-out into a time-out notice.
//
// An answer nobody waits for (no pending entry of its camera and type) is
// dropped on arrival, before it costs a database call or a queued message;
// the pending entries are mirrored in memory for that check.
//
// Threads: SendCommand from the user-interface and worker threads,
// OnRecvIOCtrl on library threads, SweepPendingCommands on the
// user-interface thread.  The pending table lives in the one Camera.db
// connection, which serialises them; the in-memory mirror has its own
// mutex.  No lock of this file's own is held while calling out.
#include <cstdint>
#include <functional>
#include <string>

#include "videolib/VelmorVideoSDK.h"

class CCameraDB;
class CMyCamera;

// The database that holds the pending entries; null turns tracking off (the
// request is still sent).  Set at start-up, cleared before the database closes.
void SetCommandStore(CCameraDB* db);

// Whole seconds of the current UTC date and time counted as if they were
// local time.  Only differences matter.  Tests replace the clock.
int64_t PendingClockNow();
void SetPendingClock(std::function<int64_t()> clock);  // empty: the real clock

// Sends type/payload to the camera and adds the pending entry.  A camera that
// is not connected gets the "Camera Offline" notice and nothing is sent.
void SendCommand(CMyCamera& camera, uint32_t type, const uint8_t* payload, int size,
                 int timeoutSeconds);

// The IOCtrl callback installed on every attached camera; user is the pane.
void OnRecvIOCtrl(VELMOR_HANDLE h, unsigned int type, const uint8_t* payload, int size,
                  void* user);

// Expires entries whose time + time-out is not later than now.
void SweepPendingCommands(int64_t now);

// Drops the camera's entries: all of them (answerType 0) or one.
void DropPendingCommands(const std::string& uid, uint32_t answerType = 0);
// Empties the table (start-up, exit, sign-in, account switch).
void ClearPendingCommands();

// Checks an answer against the layout of its type: false for an unknown
// type, an empty payload, or one shorter than the fields the client reads.
bool IsAcceptableAnswer(uint32_t type, const uint8_t* payload, size_t size);

// How long the notices raised here stay.
constexpr int kNoticeMs = 3000;
