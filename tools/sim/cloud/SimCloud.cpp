/*
 * Sets up the simulator's cloud side: an HTTPS server for account calls and documents, and a plain
 * HTTP server for installer files. Each server has its own listener thread and a 32-worker pool,
 * and control routes edit faults, accounts, documents, files and the served certificate at run
 * time. Both servers share one SimFaults table and the SimWorld passed in. The constructor
 * installs routes and Start binds and launches; Stop shuts down the fault table first so held
 * replies end, then stops and joins. Control routes share helpers that parse a JSON object body
 * and answer with an ok object or a 400 text.
 */
#include "cloud/SimCloud.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>

#include "SimUpdateSigner.h"

namespace {
// Enough workers that stalled replies and kept-alive connections of several
// clients never starve a fresh request.
constexpr size_t kWorkerThreads = 32;

void UseManyWorkers(httplib::Server& server) {
  // The factory replaces httplib's default pool for each server it is applied to.
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
}
}  // namespace

SimCloud::SimCloud(SimWorld& world, SimCertificates certificates)
    : world_(world), certificates_(std::move(certificates)) {
  // certificates_ is declared before cloud_, so it has already been moved in when its certificate
  // and key pointers are handed to the HTTPS server.
  cloud_ = std::make_unique<httplib::SSLServer>(certificates_.serverCert.get(), certificates_.serverKey.get());
  download_ = std::make_unique<httplib::Server>();
  UseManyWorkers(*cloud_);
  UseManyWorkers(*download_);
  InstallCloudRoutes();
  InstallDownloadRoutes();
}

SimCloud::~SimCloud() { Stop(); }

bool SimCloud::Start(const std::string& listenHost, int cloudPort, int downloadPort, std::string* error) {
  // is_valid() is false when the SSL context could not be set up from that certificate and key.
  if (!cloud_->is_valid()) {
    if (error) *error = "the HTTPS server could not use the generated certificate";
    return false;
  }
  if (!cloud_->bind_to_port(listenHost, cloudPort)) {
    if (error) *error = "cannot listen on cloud port " + std::to_string(cloudPort);
    return false;
  }
  if (!download_->bind_to_port(listenHost, downloadPort)) {
    if (error) *error = "cannot listen on download port " + std::to_string(downloadPort);
    return false;
  }
  // Ports are recorded only after both binds succeed.
  cloudPort_ = cloudPort;
  downloadPort_ = downloadPort;
  cloudThread_ = std::thread([this] { cloud_->listen_after_bind(); });
  downloadThread_ = std::thread([this] { download_->listen_after_bind(); });
  // stop() does nothing to a server that has not begun listening, and Stop's
  // join would then wait for ever: a start that fails just after this one
  // (a taken link port) must still end.  Bounded: two seconds.
  for (int i = 0; i < 2000 && !(cloud_->is_running() && download_->is_running()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void SimCloud::Stop() {
  // Shutting down the fault table first releases stalled and trickling replies, which would
  // otherwise hold their workers while the servers stop.
  faults_.Shutdown();
  if (cloud_) cloud_->stop();
  if (download_) download_->stop();
  // The joinable checks make a later call a no-op here, such as the destructor's after an explicit
  // Stop.
  if (cloudThread_.joinable()) cloudThread_.join();
  if (downloadThread_.joinable()) downloadThread_.join();
}

namespace {

bool ParseBody(const httplib::Request& req, httplib::Response& res, Json::Value* out) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // An empty body counts as an empty object, so routes whose members all have defaults accept no
  // body; a parse error or a non-object gives 400.
  const std::string& body = req.body.empty() ? std::string("{}") : req.body;
  if (reader->parse(body.data(), body.data() + body.size(), out, &errors) && out->isObject()) return true;
  res.status = 400;
  res.set_content("body must be a JSON object\n", "text/plain");
  return false;
}

void Ok(httplib::Response& res) { res.set_content("{\"ok\":true}\n", "application/json"); }

void Fail(httplib::Response& res, const std::string& why) {
  res.status = 400;
  res.set_content(why + "\n", "text/plain");
}

void ReplyFacts(httplib::Response& res, const SimInstallerFacts& facts) {
  Json::Value reply;
  reply["name"] = facts.name;
  reply["md5"] = facts.md5;
  reply["sha256"] = facts.sha256;
  reply["signature"] = facts.signature;
  reply["size"] = static_cast<Json::UInt64>(facts.size);
  res.set_content(Json::writeString(Json::StreamWriterBuilder(), reply), "application/json");
}

}  // namespace

void SimCloud::RegisterControlRoutes(httplib::Server& control) {
  control.Post("/control/cloud/fault", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value body;
    if (!ParseBody(req, res, &body)) return;
    SimFault fault;
    // Absent members default to every path, status 500, no delay, an empty body and count 0, which
    // keeps the fault until a clear.
    fault.path = body.get("path", "*").asString();
    fault.kind = body.get("kind", "").asString();
    fault.status = body.get("status", 500).asInt();
    fault.delayMs = body.get("delayMs", 0).asInt();
    fault.body = body.get("body", "").asString();
    fault.count = body.get("count", 0).asInt();
    if (body.isMember("bytes")) {
      // bytes must be a non-negative integer, and values above INT64_MAX are clamped.
      if (!body["bytes"].isUInt64()) return Fail(res, "\"bytes\" must be a byte count");
      fault.bytes = static_cast<int64_t>(std::min<Json::UInt64>(body["bytes"].asUInt64(), INT64_MAX));
    }
    static const char* kKinds[] = {"status", "delay", "stall", "drop", "body", "nolength",
                                   "trickle", "biglength", "truncate", "flipLast"};
    // The kind is checked before adding, so an unknown kind leaves the table unchanged.
    if (std::find(std::begin(kKinds), std::end(kKinds), fault.kind) == std::end(kKinds)) {
      return Fail(res, "unknown fault kind");
    }
    faults_.Add(fault);
    Ok(res);
  });
  control.Post("/control/cloud/clear", [this](const httplib::Request&, httplib::Response& res) {
    faults_.Clear();
    // A clear also puts the valid server certificate back for new handshakes.
    SSL_CTX_use_certificate(cloud_->ssl_context(), certificates_.serverCert.get());
    Ok(res);
  });
  control.Post("/control/cloud/reply-code", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value body;
    if (!ParseBody(req, res, &body)) return;
    std::string endpoint = body.get("endpoint", "").asString();
    if (endpoint != "userLogin.api" && endpoint != "updatename.api") return Fail(res, "unknown endpoint");
    // A missing or non-integer ret removes the forced code.
    if (body["ret"].isInt()) faults_.SetReplyCode(endpoint, body["ret"].asInt());
    else faults_.SetReplyCode(endpoint, std::nullopt);
    Ok(res);
  });
  control.Post("/control/cloud/certificate", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value body;
    if (!ParseBody(req, res, &body)) return;
    X509* cert = certificates_.serverCert.get();
    // expired wins over foreignName, and neither one selects the valid certificate.
    if (body.get("expired", false).asBool()) cert = certificates_.expiredServerCert.get();
    else if (body.get("foreignName", false).asBool()) cert = certificates_.foreignNameServerCert.get();
    // New handshakes pick up the certificate; the key is the same for both.
    SSL_CTX_use_certificate(cloud_->ssl_context(), cert);
    Ok(res);
  });
  control.Get("/control/cloud/accounts", [this](const httplib::Request&, httplib::Response& res) {
    Json::Value list(Json::arrayValue);
    // Passwords are left out of the listing.
    for (const SimAccount& a : world_.Accounts()) {
      Json::Value item;
      item["user"] = a.user;
      item["cameras"] = a.cameras;
      list.append(item);
    }
    res.set_content(Json::writeString(Json::StreamWriterBuilder(), list), "application/json");
  });
  control.Post("/control/cloud/cameras", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value body;
    if (!ParseBody(req, res, &body)) return;
    if (!body["cameras"].isArray()) return Fail(res, "\"cameras\" must be an array");
    if (!world_.SetCameras(body.get("user", "").asString(), body["cameras"])) return Fail(res, "no such account");
    Ok(res);
  });
  control.Post("/control/cloud/account", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value body;
    if (!ParseBody(req, res, &body)) return;
    SimAccount account;
    account.user = body.get("user", "").asString();
    account.password = body.get("password", "").asString();
    // A missing or non-array cameras member becomes an empty list.
    account.cameras = body["cameras"].isArray() ? body["cameras"] : Json::Value(Json::arrayValue);
    if (account.user.empty()) return Fail(res, "\"user\" is required");
    world_.PutAccount(account);
    Ok(res);
  });
  control.Post("/control/cloud/document", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value body;
    if (!ParseBody(req, res, &body)) return;
    std::string path = body.get("path", "").asString();
    // rfind at position 0 tests only for the prefix.
    if (path.rfind("/cameraServer2/update/", 0) != 0) return Fail(res, "path must start /cameraServer2/update/");
    if (body.get("remove", false).asBool()) world_.RemoveDocument(path);
    else world_.SetDocument(path, body.get("text", "").asString());
    Ok(res);
  });
  control.Post("/control/cloud/file", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value body;
    if (!ParseBody(req, res, &body)) return;
    std::string name = body.get("name", "").asString();
    // Refusing a slash keeps the name a single path segment under the installer root.
    if (name.empty() || name.find('/') != std::string::npos) return Fail(res, "bad file name");
    // Given text is stored verbatim; otherwise MakeInstallerBytes builds size bytes, 4096 by
    // default. The reply carries the hashes, signature and size of whatever was stored.
    std::string bytes = body.isMember("text") ? body["text"].asString()
                                              : MakeInstallerBytes(name, body.get("size", 4096).asUInt());
    world_.SetFile(name, bytes);
    Json::Value reply;
    reply["md5"] = Md5Hex(bytes);
    reply["sha256"] = Sha256Hex(bytes);
    reply["signature"] = SignInstaller(bytes);
    reply["size"] = static_cast<Json::UInt64>(bytes.size());
    res.set_content(Json::writeString(Json::StreamWriterBuilder(), reply), "application/json");
  });
  control.Post("/control/cloud/app", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value body;
    if (!ParseBody(req, res, &body)) return;
    SimInstallerFacts facts;
    std::string error;
    if (!world_.ChangeApp(body, &facts, &error)) return Fail(res, error);
    ReplyFacts(res, facts);
  });
  control.Get("/control/cloud/app", [this](const httplib::Request&, httplib::Response& res) {
    ReplyFacts(res, world_.AppInstaller());
  });
  control.Get("/control/cloud/requests", [this](const httplib::Request&, httplib::Response& res) {
    Json::StreamWriterBuilder builder;
    // emitUTF8 writes non-ASCII request text as it is rather than as escapes.
    builder["emitUTF8"] = true;
    res.set_content(Json::writeString(builder, faults_.RequestsJson()), "application/json; charset=utf-8");
  });
  control.Post("/control/cloud/requests/clear", [this](const httplib::Request&, httplib::Response& res) {
    // Only the log is emptied; faults and reply codes stay.
    faults_.ClearRequests();
    Ok(res);
  });
}
