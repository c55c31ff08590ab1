/*
 * Registers the control route that injects answer faults into a simulated camera. The handler
 * finds the camera's SimCommandHandler through the lookup and parses fault, count and delayMs. It
 * passes them to InjectFault and echoes them back as compact JSON, with Fail and Reply shaping
 * every response.
 */
#include "AnswerFaultRoute.h"

#include <json/json.h>

#include <cstdlib>

namespace {

void Reply(httplib::Response& res, int status, const Json::Value& body) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  res.status = status;
  res.set_content(Json::writeString(writer, body), "application/json");
}

void Fail(httplib::Response& res, int status, const std::string& text) {
  Json::Value body;
  body["error"] = text;
  Reply(res, status, body);
}

// An absent parameter keeps the caller's default and succeeds. An empty value, trailing characters
// as in "12x", or a value outside low..high fails.
bool NumberParam(const httplib::Request& req, const char* name, long low, long high, long* value) {
  if (!req.has_param(name)) return true;
  std::string text = req.get_param_value(name);
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

}  // namespace

// Exact, case-sensitive match against the table.
bool ParseSimAnswerFault(const std::string& name, SimAnswerFault* fault) {
  static const struct { const char* name; SimAnswerFault fault; } kNames[] = {
      {"none", SimAnswerFault::None},   {"drop", SimAnswerFault::Drop},
      {"delay", SimAnswerFault::Delay}, {"short", SimAnswerFault::Short},
      {"long", SimAnswerFault::Long},   {"wrongType", SimAnswerFault::WrongType}};
  for (const auto& n : kNames) {
    if (name == n.name) {
      *fault = n.fault;
      return true;
    }
  }
  return false;
}

void RegisterAnswerFaultRoute(httplib::Server& control, SimHandlerLookup lookup) {
  control.Post(R"(/control/camera/([^/]+)/answers)",
               [lookup](const httplib::Request& req, httplib::Response& res) {
    const std::string uid = req.matches[1];
    SimCommandHandler* handler = lookup ? lookup(uid) : nullptr;
    // An empty lookup is treated like an unknown UID.
    if (!handler) return Fail(res, 404, "no camera with this UID");
    SimAnswerFault fault = SimAnswerFault::None;
    // A missing fault parameter becomes an empty name, which the parser rejects, so fault is
    // required even when only clearing.
    std::string name = req.has_param("fault") ? req.get_param_value("fault") : "";
    if (!ParseSimAnswerFault(name, &fault))
      return Fail(res, 400, "fault must be none, drop, delay, short, long or wrongType");
    // Defaults used when the parameters are absent: one answer, no extra delay.
    long count = 1, delayMs = 0;
    if (!NumberParam(req, "count", 0, 1000000, &count))
      return Fail(res, 400, "count must be an integer 0..1000000");
    if (!NumberParam(req, "delayMs", 0, 3600000, &delayMs))
      return Fail(res, 400, "delayMs must be an integer 0..3600000");
    handler->InjectFault(fault, int(count), int(delayMs));
    Json::Value body;
    body["uid"] = uid;
    body["fault"] = name;
    body["count"] = Json::Int(count);
    body["delayMs"] = Json::Int(delayMs);
    Reply(res, 200, body);
  });
}
