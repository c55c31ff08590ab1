#pragma once
// The control route that puts faults on a simulated camera's IOCtrl answers:
//   POST /control/camera/<uid>/answers?fault=drop|delay|short|long|wrongType|none
//        [&count=N (default 1, 0: until fault=none)] [&delayMs=M (for delay)]
// It answers {"uid":..,"fault":..,"count":..,"delayMs":..}, 404 for an unknown
// camera and 400 for a bad parameter.  The camera side registers it with a
// lookup from UID to the camera's command handler.
#include <httplib.h>

#include <functional>
#include <string>

#include "SimCommandHandler.h"

using SimHandlerLookup = std::function<SimCommandHandler*(const std::string& uid)>;

void RegisterAnswerFaultRoute(httplib::Server& control, SimHandlerLookup lookup);

// "drop" and so on; false for an unknown name.
bool ParseSimAnswerFault(const std::string& name, SimAnswerFault* fault);
