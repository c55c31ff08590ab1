// The account service, update documents and installer downloads.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "cloud/SimCloud.h"

namespace {

const char kApiRoot[] = "/cameraServer2/v2/";
const char kUpdateRoot[] = "/cameraServer2/update/";
const char kInstallerRoot[] = "/cameraServer2/update/upgrade/pc/";
constexpr int kStallLimitSeconds = 300;
constexpr size_t kPieceBytes = 16384;  // what a download provider writes at a time

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

void ReplyJson(httplib::Response& res, const Json::Value& value) {
  res.status = 200;
  res.set_content(WriteJson(value), "application/json; charset=utf-8");
}

Json::Value Ret(int code) {
  Json::Value v;
  v["ret"] = code;
  return v;
}

std::string FormValue(const std::vector<std::pair<std::string, std::string>>& form, const char* key,
                      bool* present = nullptr) {
  for (const auto& [k, v] : form) {
    if (k == key) {
      if (present) *present = true;
      return v;
    }
  }
  if (present) *present = false;
  return std::string();
}

// Only the members the account service publishes; camera-side fields stay in the world.
Json::Value CloudView(const Json::Value& camera) {
  Json::Value entry(Json::objectValue);
  for (const char* name : {"deviceName", "devicePass", "uid", "isShare", "deviceType"}) {
    if (camera.isMember(name)) entry[name] = camera[name];
  }
  return entry;
}

SimRequestRecord RecordOf(const char* server, const httplib::Request& req) {
  SimRequestRecord r;
  r.server = server;
  r.method = req.method;
  r.path = req.path;
  r.body = req.body;
  if (req.method == "POST") r.form = ParseForm(req.body);
  r.userAgent = req.get_header_value("User-Agent");
  r.acceptLanguage = req.get_header_value("Accept-Language");
  r.contentType = req.get_header_value("Content-Type");
  return r;
}

// Faults that shape how a download's file goes out rather than replace it.
bool ShapesDownload(const SimFault& fault) {
  return fault.kind == "nolength" || fault.kind == "truncate" || fault.kind == "flipLast" ||
         (fault.kind == "stall" && fault.bytes >= 0);
}

// Applies an injected fault; true when the reply is fully decided by it.  On
// the download server (downloadFault given) a fault that shapes the file's
// delivery is handed back instead; the cloud server answers normally to those.
bool ApplyFault(SimFaults& faults, const httplib::Request& req, httplib::Response& res,
                std::optional<SimFault>* downloadFault) {
  std::optional<SimFault> fault = faults.Take(req.path);
  if (!fault) return false;
  if (ShapesDownload(*fault)) {
    if (downloadFault) *downloadFault = std::move(fault);
    return false;
  }
  if (fault->kind == "status") {
    res.status = fault->status;
    res.set_content("simulated failure", "text/plain");
    return true;
  }
  if (fault->kind == "delay") {
    std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    return false;
  }
  if (fault->kind == "stall") {
    faults.Stall(kStallLimitSeconds);
    res.status = 503;
    return true;
  }
  if (fault->kind == "drop") {
    // Headers go out, then the connection ends before the promised body.
    res.status = 200;
    res.set_content_provider(4096, "text/plain",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
    return true;
  }
  if (fault->kind == "body") {
    res.status = 200;
    res.set_content(fault->body, "text/plain; charset=utf-8");
    return true;
  }
  if (fault->kind == "trickle") {
    // A 200 reply whose body (the fault's, or endless blanks) comes one byte
    // per delayMs, until it is all sent, the client leaves or the simulator stops.
    res.status = 200;
    auto body = std::make_shared<std::string>(fault->body);
    const int pauseMs = fault->delayMs > 0 ? fault->delayMs : 1000;
    SimFaults* table = &faults;
    res.set_chunked_content_provider("text/plain", [body, pauseMs, table](size_t offset, httplib::DataSink& sink) {
      if (!body->empty() && offset >= body->size()) {
        sink.done();
        return true;
      }
      if (table->ShuttingDown()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      const char byte = body->empty() ? ' ' : (*body)[offset];
      return sink.write(&byte, 1);
    });
    return true;
  }
  if (fault->kind == "biglength") {
    // Announces `status` gibibytes, sends a few bytes and ends the connection.
    res.status = 200;
    const size_t announced = static_cast<size_t>(fault->status) << 30;
    res.set_content_provider(announced, "application/octet-stream",
                             [](size_t, size_t, httplib::DataSink& sink) {
                               sink.write("RVK", 3);
                               return false;
                             });
    return true;
  }
  return false;
}

// Serves file under a fault that shapes its delivery (ShapesDownload).
// stallGeneration: the fault table's generation from before the fault was
// taken, so a clear that comes while the first part is on its way still
// releases the stall.
void ServeShapedDownload(SimFaults& faults, const SimFault& fault, unsigned stallGeneration, std::string bytes,
                         httplib::Response& res) {
  auto file = std::make_shared<std::string>(std::move(bytes));
  res.status = 200;
  if (fault.kind == "flipLast") {
    if (!file->empty()) file->back() = static_cast<char>(file->back() ^ 0x01);
    res.set_content(*file, "application/octet-stream");
    return;
  }
  if (fault.kind == "nolength") {
    // Without a length the body runs until the connection closes.
    res.set_header("Connection", "close");
    res.set_content_provider("application/octet-stream", [file](size_t offset, httplib::DataSink& sink) {
      if (offset >= file->size()) {
        sink.done();
        return true;
      }
      return sink.write(file->data() + offset, std::min(kPieceBytes, file->size() - offset));
    });
    return;
  }
  // "truncate" and "stall": the whole length is announced, a part is sent
  // (half unless "bytes" says), always short of the whole file.
  size_t part = fault.bytes >= 0 ? static_cast<size_t>(fault.bytes) : file->size() / 2;
  if (!file->empty()) part = std::min(part, file->size() - 1);
  if (fault.kind == "truncate") {
    res.set_content_provider(file->size(), "application/octet-stream",
                             [file, part](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= part) return false;  // ends the connection short
                               return sink.write(file->data() + offset, std::min(kPieceBytes, part - offset));
                             });
    return;
  }
  // A stalled download keeps its connection until a clear, which sends the
  // rest, or the simulator's end, which closes it.
  auto stalled = std::make_shared<bool>(false);  // one server thread runs a reply's provider
  SimFaults* table = &faults;
  res.set_content_provider(
      file->size(), "application/octet-stream",
      [file, part, stalled, table, stallGeneration](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset >= part && !*stalled) {
          *stalled = true;
          table->StallSince(stallGeneration, kStallLimitSeconds);
        }
        if (table->ShuttingDown()) return false;
        const size_t end = *stalled ? file->size() : part;
        return sink.write(file->data() + offset, std::min(kPieceBytes, end - offset));
      });
}

}  // namespace

void SimCloud::InstallCloudRoutes() {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    faults_.Record(RecordOf("cloud", req));
    if (ApplyFault(faults_, req, res, nullptr)) return;
    const std::string& path = req.path;
    if (req.method == "POST" && path == std::string(kApiRoot) + "userLogin.api") {
      if (auto forced = faults_.ReplyCode("userLogin.api")) return ReplyJson(res, Ret(*forced));
      auto form = ParseForm(req.body);
      bool byEmail = false, byPhone = false, hasPass = false;
      std::string email = FormValue(form, "email", &byEmail);
      std::string phone = FormValue(form, "phone", &byPhone);
      std::string pass = FormValue(form, "pass", &hasPass);
      if ((!byEmail && !byPhone) || !hasPass || (byEmail ? email : phone).empty()) return ReplyJson(res, Ret(101));
      std::optional<SimAccount> account = world_.FindAccount(byEmail ? email : phone);
      if (!account) return ReplyJson(res, Ret(byEmail ? 203 : 501));
      if (account->password != pass) return ReplyJson(res, Ret(204));
      Json::Value reply = Ret(0);
      reply["arr"] = Json::Value(Json::arrayValue);
      for (const Json::Value& camera : account->cameras) reply["arr"].append(CloudView(camera));
      return ReplyJson(res, reply);
    }
    if (req.method == "POST" && path == std::string(kApiRoot) + "updatename.api") {
      if (auto forced = faults_.ReplyCode("updatename.api")) return ReplyJson(res, Ret(*forced));
      auto form = ParseForm(req.body);
      std::string email = FormValue(form, "email");
      std::string pass = FormValue(form, "pass");
      std::string uid = FormValue(form, "uid");
      std::string name = FormValue(form, "deviceName");
      if (email.empty() || uid.empty() || name.empty()) return ReplyJson(res, Ret(101));
      std::optional<SimAccount> account = world_.FindAccount(email);
      if (!account) return ReplyJson(res, Ret(203));
      if (account->password != pass) return ReplyJson(res, Ret(204));
      if (!world_.RenameCamera(email, uid, name)) return ReplyJson(res, Ret(301));
      return ReplyJson(res, Ret(0));
    }
    if (path.rfind(kUpdateRoot, 0) == 0) {
      if (std::optional<std::string> text = world_.Document(path)) {
        res.status = 200;
        res.set_content(*text, "text/plain; charset=utf-8");
        return;
      }
    }
    res.status = 404;
    res.set_content("not found", "text/plain");
  };
  cloud_->Get(".*", handle);
  cloud_->Post(".*", handle);
}

void SimCloud::InstallDownloadRoutes() {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    faults_.Record(RecordOf("download", req));
    const unsigned stallGeneration = faults_.StallGeneration();
    std::optional<SimFault> shaping;
    if (ApplyFault(faults_, req, res, &shaping)) return;
    std::optional<std::string> bytes;
    if (req.path.rfind(kInstallerRoot, 0) == 0) bytes = world_.File(req.path.substr(sizeof kInstallerRoot - 1));
    if (!bytes) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    if (shaping) return ServeShapedDownload(faults_, *shaping, stallGeneration, std::move(*bytes), res);
    res.status = 200;
    res.set_content(*bytes, "application/octet-stream");
  };
  download_->Get(".*", handle);
}
