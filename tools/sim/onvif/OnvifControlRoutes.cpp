// The /control/onvif/... routes of ravik-sim: the ONVIF cameras' faults,
// request counters and PTZ state, for tests.  Every route answers JSON; an
// unknown camera is 404.
#include "OnvifSide.h"

namespace {

// Empty indentation makes jsoncpp write the whole body on one line.
void Reply(httplib::Response& res, const Json::Value& body, int status = 200) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  res.status = status;
  res.set_content(Json::writeString(writer, body), "application/json");
}

// Every error body has the shape {"error": text}.
void Error(httplib::Response& res, int status, const std::string& text) {
  Json::Value body;
  body["error"] = text;
  Reply(res, body, status);
}

// An empty body counts as {}, so argument-free POSTs need no body. JSON that fails to parse or is
// not an object (an array, a number) answers 400, and the route's action never runs.
bool ReadBody(const httplib::Request& req, httplib::Response& res, Json::Value* body) {
  if (req.body.empty()) {
    *body = Json::Value(Json::objectValue);
    return true;
  }
  Json::CharReaderBuilder reader;
  std::string errors;
  std::istringstream in(req.body);
  if (!Json::parseFromStream(reader, in, body, &errors) || !body->isObject()) {
    Error(res, 400, "the body is not a JSON object");
    return false;
  }
  return true;
}

}  // namespace

void SimOnvifSide::RegisterControlRoutes(httplib::Server& control) {
  // Lists every camera as described by SimOnvifCamera, with the host from Host(), plus the
  // listener ports and the discovery probe count.
  control.Get("/control/onvif/cameras", [this](const httplib::Request&, httplib::Response& res) {
    Json::Value out;
    Json::Value list(Json::arrayValue);
    for (const auto& camera : cameras_) list.append(camera->Describe(Host()));
    out["cameras"] = list;
    // Reports 0 for a server that was not started, rather than asking it for a port.
    out["rtspPort"] = streaming_ ? streams_.Port() : 0;
    out["discoveryPort"] = discovering_ ? discovery_.Port() : 0;
    out["probesAnswered"] = Json::Int64(discovery_.ProbesAnswered());
    Reply(res, out);
  });
  // Wraps each per-camera action: an unknown name answers 404 before the body is read, and a bad
  // body answers 400. The action therefore always gets an existing camera and an object body, even
  // on GET routes, where the body is usually empty.
  auto withCamera = [this](auto action) {
    return [this, action](const httplib::Request& req, httplib::Response& res) {
      // matches[1] is the [\w-]+ capture in each route's pattern.
      SimOnvifCamera* camera = Find(req.matches[1]);
      if (!camera) return Error(res, 404, "no ONVIF camera with this name");
      Json::Value body;
      if (!ReadBody(req, res, &body)) return;
      action(*camera, body, res);
    };
  };
  control.Post(R"(/control/onvif/([\w-]+)/fault)",
               withCamera([](SimOnvifCamera& camera, const Json::Value& body, httplib::Response& res) {
                 std::string error;
                 // SetFaults validates the body itself and fills the message for the 400.
                 if (!camera.SetFaults(body, &error)) return Error(res, 400, error);
                 Reply(res, Json::Value("ok"));
               }));
  control.Post(R"(/control/onvif/([\w-]+)/clear)",
               withCamera([](SimOnvifCamera& camera, const Json::Value&, httplib::Response& res) {
                 camera.ClearFaults();
                 Reply(res, Json::Value("ok"));
               }));
  control.Post(R"(/control/onvif/([\w-]+)/reboot)",
               withCamera([](SimOnvifCamera& camera, const Json::Value& body, httplib::Response& res) {
                 // A missing "seconds" means 3. A string or a fraction such as 2.5 fails
                 // isIntegral, and anything outside 0..600 is refused before the camera is
                 // touched.
                 const Json::Value& seconds = body.get("seconds", 3);
                 if (!seconds.isIntegral() || seconds.asInt() < 0 || seconds.asInt() > 600) {
                   return Error(res, 400, "seconds must be an integer 0..600");
                 }
                 camera.Reboot(std::chrono::seconds(seconds.asInt()));
                 Reply(res, Json::Value("ok"));
               }));
  control.Get(R"(/control/onvif/([\w-]+)/requests)",
              withCamera([](SimOnvifCamera& camera, const Json::Value&, httplib::Response& res) {
                // The counters object from the camera is sent back as it stands.
                Reply(res, camera.Counters());
              }));
  control.Post(R"(/control/onvif/([\w-]+)/requests/clear)",
               withCamera([](SimOnvifCamera& camera, const Json::Value&, httplib::Response& res) {
                 camera.ClearCounters();
                 Reply(res, Json::Value("ok"));
               }));
  control.Get(R"(/control/onvif/([\w-]+)/ptz)",
              withCamera([](SimOnvifCamera& camera, const Json::Value&, httplib::Response& res) {
                Reply(res, camera.PtzJson());
              }));
}
