#pragma once
// The application's own part of the process-wide state: the objects start-up
// creates and shutdown releases.  The values every layer reads (folders,
// language flag, account, settings) are in util/AppState.h.
//
// Threads: the pointers are set and cleared only by CRavikApp on the
// user-interface thread, before the windows exist and after they are gone.
#include "util/AppState.h"

#include <memory>

class CLogFile;
class CCameraDB;
struct SysConfigInfo;
class DeploymentSettings;

struct AppObjects {
  CLogFile* logFile = nullptr;
  CCameraDB* database = nullptr;
  SysConfigInfo* sysConfig = nullptr;
  const DeploymentSettings* deployment = nullptr;
};

AppObjects& App();
