// The /control/camera/... routes of ravik-sim: fault injection and what a
// camera received, for tests.  Every route answers JSON; an unknown UID is 404.
#include <cstdlib>
#include <map>

#include "CameraSide.h"
#include "SimCameraSideImpl.h"
#include "util/Hex.h"

namespace {
void Reply(httplib::Response& res, const Json::Value& body, int status = 200) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  res.status = status;
  res.set_content(Json::writeString(writer, body), "application/json");
}

void Error(httplib::Response& res, int status, const std::string& text) {
  Json::Value body;
  body["error"] = text;
  Reply(res, body, status);
}

// Reads an integer query parameter; false (and a 400 reply) when it is there but not a number in range.
bool IntParam(const httplib::Request& req, httplib::Response& res, const char* name, long low,
              long high, long* value) {
  if (!req.has_param(name)) return true;
  std::string text = req.get_param_value(name);
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) {
    Error(res, 400, std::string(name) + " must be an integer " + std::to_string(low) + ".." +
                        std::to_string(high));
    return false;
  }
  *value = v;
  return true;
}

Json::Value TalkJson(const SimToneStats& s) {
  Json::Value v;
  v["packets"] = Json::UInt64(s.packets);
  v["samples"] = Json::UInt64(s.samples);
  v["lengthMs"] = Json::UInt64(s.samples / 8);
  v["toneMs"] = Json::UInt64(s.loudSamples / 8);
  v["frequencyHz"] = s.frequencyHz;
  v["peak"] = s.peak;
  return v;
}
}  // namespace

void SimCameraSide::RegisterControlRoutes(httplib::Server& control) {
  SimCameraSideImpl* impl = impl_.get();
  auto find = [impl](const httplib::Request& req, httplib::Response& res) -> SimCamera* {
    auto it = impl->cameras.find(req.matches[1]);
    if (it == impl->cameras.end()) {
      Error(res, 404, "no camera with this UID");
      return nullptr;
    }
    return it->second.get();
  };

  control.Get("/control/cameras", [impl](const httplib::Request&, httplib::Response& res) {
    Json::Value list(Json::arrayValue);
    for (auto& [uid, camera] : impl->cameras) list.append(camera->Describe());
    Json::Value body;
    body["linkPort"] = impl->server ? impl->server->Port() : 0;
    body["cameras"] = list;
    Reply(res, body);
  });

  control.Get(R"(/control/camera/([^/]+))", [find](const httplib::Request& req, httplib::Response& res) {
    if (SimCamera* c = find(req, res)) Reply(res, c->Describe());
  });

  // Closes the camera's links now (mode=close, default), or silences them
  // (mode=silent: no traffic, sockets left open) so the client must notice by itself.
  control.Post(R"(/control/camera/([^/]+)/drop)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    if (!c) return;
    std::string mode = req.has_param("mode") ? req.get_param_value("mode") : "close";
    if (mode != "close" && mode != "silent") return Error(res, 400, "mode must be close or silent");
    c->DropLinks(mode == "silent");
    Reply(res, c->Describe());
  });

  // Drops the links and keeps the camera unreachable for `seconds` (0: reachable now).
  control.Post(R"(/control/camera/([^/]+)/unreachable)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    long seconds = 0, ms = -1;
    if (!c || !IntParam(req, res, "seconds", 0, 86400, &seconds) ||
        !IntParam(req, res, "ms", 0, 86400000, &ms))
      return;
    c->MakeUnreachable(ms >= 0 ? int(ms) : int(seconds * 1000));
    Reply(res, c->Describe());
  });

  // Caps the camera's sending rate (kbps, 0: none) and delays everything it sends (delayMs).
  control.Post(R"(/control/camera/([^/]+)/slow)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    long kbps = 0, delayMs = 0;
    if (!c || !IntParam(req, res, "kbps", 0, 1000000, &kbps) ||
        !IntParam(req, res, "delayMs", 0, 60000, &delayMs))
      return;
    c->SetShaping({int(kbps), int(delayMs)});
    Reply(res, c->Describe());
  });

  // Gives the camera a fresh key and certificate (kept in the state folder),
  // as a factory reset does; open links keep the old session.
  control.Post(R"(/control/camera/([^/]+)/identity)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    if (!c) return;
    std::string why;
    if (!c->ReplaceIdentity(&why)) return Error(res, 500, why);
    Reply(res, c->Describe());
  });

  // on=1: the camera speaks the link without TLS (answers a TLS client as an
  // old camera would); on=0: TLS again.  For tests and the benchmark.
  control.Post(R"(/control/camera/([^/]+)/plain)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    long on = 1;
    if (!c || !IntParam(req, res, "on", 0, 1, &on)) return;
    c->SetPlain(on != 0);
    Reply(res, c->Describe());
  });

  // as=honest|impostor|version2: how the camera signs clients in (SimCamera::SignIn);
  // for the tests of cameras a client must refuse.  Open links are not touched.
  control.Post(R"(/control/camera/([^/]+)/signin)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    if (!c) return;
    const std::string as = req.has_param("as") ? req.get_param_value("as") : "";
    if (as == "honest") c->SetSignIn(SimCamera::SignIn::Honest);
    else if (as == "impostor") c->SetSignIn(SimCamera::SignIn::Impostor);
    else if (as == "version2") c->SetSignIn(SimCamera::SignIn::Version2);
    else return Error(res, 400, "as must be honest, impostor or version2");
    Reply(res, c->Describe());
  });

  // Changes what the status messages report; every link gets the new status at once.
  control.Post(R"(/control/camera/([^/]+)/status)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    if (!c) return;
    LinkStatus s = c->Status();
    long battery = s.battery, signal = s.signal, network = s.networkType, firmware = s.firmware;
    if (!IntParam(req, res, "battery", 0, 255, &battery) || !IntParam(req, res, "signal", 0, 100, &signal) ||
        !IntParam(req, res, "networkType", 0, 255, &network) ||
        !IntParam(req, res, "firmwareValue", 0, 0x7fffffff, &firmware))
      return;
    c->SetStatus({uint8_t(battery), uint8_t(network), uint8_t(signal), uint32_t(firmware)});
    Reply(res, c->Describe());
  });

  // How the camera's next firmware upgrade goes: failStatus (0 succeeds;
  // e.g. 13, 16, 17, 18, 101, 102, 1605, 1606; any makes server upgrades
  // answer 1), silent=1 (upgrade requests get no answer), noReturn=1 (it
  // never comes back from its restart), durationMs, installMs, rebootMs.
  // Members not named keep their value; the reply shows them all.
  control.Post(R"(/control/camera/([^/]+)/upgrade)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    if (!c) return;
    SimUpgradeBehaviour b = c->Commander().UpgradeBehaviour();
    long fail = b.failStatus, silent = b.silent, noReturn = b.noReturn, duration = b.durationMs,
         install = b.installMs, reboot = b.rebootMs;
    if (!IntParam(req, res, "failStatus", 0, 0x7fffffff, &fail) || !IntParam(req, res, "silent", 0, 1, &silent) ||
        !IntParam(req, res, "noReturn", 0, 1, &noReturn) ||
        !IntParam(req, res, "durationMs", 0, 3600000, &duration) ||
        !IntParam(req, res, "installMs", 0, 3600000, &install) ||
        !IntParam(req, res, "rebootMs", 0, 3600000, &reboot))
      return;
    b.failStatus = int(fail);
    if (req.has_param("failStatus")) b.serverFails = fail != 0;
    b.silent = silent != 0;
    b.noReturn = noReturn != 0;
    b.durationMs = int(duration);
    b.installMs = int(install);
    b.rebootMs = int(reboot);
    c->Commander().SetUpgradeBehaviour(b);
    Json::Value v;
    v["failStatus"] = b.failStatus;
    v["silent"] = b.silent;
    v["noReturn"] = b.noReturn;
    v["durationMs"] = b.durationMs;
    v["installMs"] = b.installMs;
    v["rebootMs"] = b.rebootMs;
    Reply(res, v);
  });

  control.Get(R"(/control/camera/([^/]+)/commands)", [find](const httplib::Request& req, httplib::Response& res) {
    if (SimCamera* c = find(req, res)) Reply(res, c->Commands());
  });
  control.Delete(R"(/control/camera/([^/]+)/commands)", [find](const httplib::Request& req, httplib::Response& res) {
    if (SimCamera* c = find(req, res)) {
      c->ClearCommands();
      Reply(res, Json::Value(Json::arrayValue));
    }
  });

  // Puts a fault on the camera's next IOCtrl answers:
  // fault=none|drop|delay|short|long|wrongtype, count (0: until fault=none), delayMs.
  control.Post(R"(/control/camera/([^/]+)/answers)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    long count = 1, delayMs = 0;
    if (!c || !IntParam(req, res, "count", 0, 1000000, &count) ||
        !IntParam(req, res, "delayMs", 0, 600000, &delayMs))
      return;
    static const std::map<std::string, SimAnswerFault> kFaults = {
        {"none", SimAnswerFault::None}, {"drop", SimAnswerFault::Drop},
        {"delay", SimAnswerFault::Delay}, {"short", SimAnswerFault::Short},
        {"long", SimAnswerFault::Long}, {"wrongtype", SimAnswerFault::WrongType}};
    auto fault = kFaults.find(req.get_param_value("fault"));
    if (fault == kFaults.end())
      return Error(res, 400, "fault must be none, drop, delay, short, long or wrongtype");
    c->Commander().InjectFault(fault->second, int(count), int(delayMs));
    Reply(res, c->Describe());
  });

  // What the camera's command side holds now: its settings record and what the client told it.
  control.Get(R"(/control/camera/([^/]+)/settings)", [find](const httplib::Request& req, httplib::Response& res) {
    SimCamera* c = find(req, res);
    if (!c) return;
    SimCommandHandler& h = c->Commander();
    Json::Value v;
    const std::vector<uint8_t> record = h.SettingsRecord();
    v["recordHex"] = HexText(record.data(), record.size());
    v["lastSyncTime"] = Json::Int64(h.LastSyncTime());
    v["lastSyncOffsetMinutes"] = h.LastSyncOffsetMinutes();
    v["nameSetByClient"] = h.NameSetByClient();
    v["connectedSsid"] = h.ConnectedSsid();
    Reply(res, v);
  });

  control.Get(R"(/control/camera/([^/]+)/talk)", [find](const httplib::Request& req, httplib::Response& res) {
    if (SimCamera* c = find(req, res)) Reply(res, TalkJson(c->TalkStats()));
  });
  control.Delete(R"(/control/camera/([^/]+)/talk)", [find](const httplib::Request& req, httplib::Response& res) {
    if (SimCamera* c = find(req, res)) {
      c->ResetTalk();
      Reply(res, TalkJson(c->TalkStats()));
    }
  });
}
