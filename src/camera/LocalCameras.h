#pragma once
// Cameras on the local network in the camera list: made from their stored
// records (store/CameraDB, LocalCameraRecord) and appended after the cloud's
// cameras, so they survive sign-ins and list refreshes and belong to their
// account only.
//
// Threads: any thread that may change the camera list (the sign-in's and the
// home panel's); the database calls are guarded by CCameraDB.
#include <cstddef>
#include <string>
#include <vector>

#include "store/StoreRecords.h"

class CCameraDB;
class CCameraList;
class CMyCamera;
class CommandChannel;

// A fresh UID for a local camera: "lan-" and 16 random hex digits.
std::string NewLocalCameraUid();

// Appends one camera per record to list; returns how many.
size_t AddLocalCameras(const std::vector<LocalCameraRecord>& records, CCameraList& list,
                       CommandChannel* commands);
// The account's stored local cameras appended to list (none without a database).
size_t AddStoredLocalCameras(CCameraDB* db, const std::string& userName, CCameraList& list,
                             CommandChannel* commands);
