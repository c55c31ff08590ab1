#include "cloud/CameraServerTool.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

#include "cloud/CloudSettings.h"
#include "cloud/FirmwareInfo.h"
#include "util/Validation.h"

std::unique_ptr<CameraServerTool> accountTool;
std::unique_ptr<CameraServerTool> firmwareVersionTool;
std::unique_ptr<CameraServerTool> firmwareNotesTool;
std::unique_ptr<CameraServerTool> updateTool;

void CreateCloudTools() {
  if (!accountTool) accountTool = std::make_unique<CameraServerTool>();
  if (!firmwareVersionTool) firmwareVersionTool = std::make_unique<CameraServerTool>();
  if (!firmwareNotesTool) firmwareNotesTool = std::make_unique<CameraServerTool>();
  if (!updateTool) updateTool = std::make_unique<CameraServerTool>();
}

void DestroyCloudTools() {
  WaitFirmwareRefresh();
  accountTool.reset();
  firmwareVersionTool.reset();
  firmwareNotesTool.reset();
  updateTool.reset();
}

void CameraServerTool::ThreadRecord::Wait() {
  if (!thread.joinable()) return;
  // A callback that starts the next request runs on the thread being waited
  // for; that thread is ending anyway, so let it go.
  if (thread.get_id() == std::this_thread::get_id()) thread.detach();
  else thread.join();
}

CameraServerTool::CameraServerTool() : client_(std::make_unique<HttpClient>()) {}

CameraServerTool::~CameraServerTool() {
  // The request threads use the client, so they end before it goes.
  signInThread_.Wait();
  renameThread_.Wait();
  downloadThread_.Wait();
  client_->Close();
  client_.reset();
}

void CameraServerTool::SignIn(void* context, const std::string& account, const std::string& password,
                              ApiCallback callback) {
  // The form lives in the client the previous request may still be using.
  signInThread_.Wait();
  renameThread_.Wait();
  client_->Close();
  client_->AddParameter(IsEmailText(account) ? "email" : "phone", account);
  client_->AddParameter("pass", password);
  StartRequest(signInThread_, context, "userLogin.api", std::move(callback));
}

void CameraServerTool::RenameCamera(void* context, const std::string& account, const std::string& password,
                                    const std::string& uid, const std::string& newName,
                                    ApiCallback callback) {
  signInThread_.Wait();
  renameThread_.Wait();
  client_->Close();
  client_->AddParameter("email", account);
  client_->AddParameter("pass", password);
  client_->AddParameter("uid", uid);
  client_->AddParameter("deviceName", newName);
  StartRequest(renameThread_, context, "updatename.api", std::move(callback));
}

void CameraServerTool::StartRequest(ThreadRecord& record, void* context, const std::string& endpoint,
                                    ApiCallback callback) {
  std::string url = CloudApiBase() + endpoint;
  record.running = true;
  try {
    record.thread = std::thread([this, &record, context, url, callback = std::move(callback)] {
      std::string body;
      int result = client_->Request(url, body);
      DeliverResult(result, body, context, callback);
      record.running = false;
    });
  } catch (const std::system_error&) {
    record.running = false;
    client_->Close();
    if (callback) callback(-1, std::string(), Json::Value(), context);
  }
}

void CameraServerTool::DeliverResult(int requestResult, const std::string& body, void* context,
                                     const ApiCallback& callback) {
  if (!callback) return;
  if (requestResult == 1) {
    // A body that is not JSON (or not an object) counts as a reply without members.
    Json::Value reply;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &reply, &errors)) reply = Json::Value();
    int code = 0;
    if (reply.isObject() && reply.isMember("ret")) {
      const Json::Value& ret = reply["ret"];
      if (ret.isInt()) code = ret.asInt();
      else if (ret.isString()) code = std::atoi(ret.asCString());  // some services quote numbers
    }
    callback(code, MessageForCode(code), reply, context);
  } else if (requestResult == -1) {
    callback(100, MessageForCode(100), Json::Value(), context);
  } else {
    callback(-1, MessageForCode(-1), Json::Value(), context);
  }
}

int CameraServerTool::FetchText(const std::string& url, std::string& text) {
  client_->Close();
  return client_->Request(url, text);
}

bool CameraServerTool::StartDownload(void* context, const std::string& url, const std::string& localPath,
                                     DownloadProgress progress, bool reuseExisting) {
  if (url.empty() || localPath.empty()) return false;
  struct stat info;
  if (reuseExisting && ::stat(localPath.c_str(), &info) == 0) {
    if (progress) progress(DownloadDone, localPath, 0, 0, context);
    return true;
  }
  downloadThread_.Wait();
  client_->Close();
  downloadThread_.running = true;
  try {
    downloadThread_.thread = std::thread([this, context, url, localPath, progress] {
      client_->DownloadToFile(url, localPath, progress, context);
      downloadThread_.running = false;
    });
  } catch (const std::system_error&) {
    downloadThread_.running = false;
    if (progress) progress(DownloadFailed, std::string(), 0, 0, context);
    return false;
  }
  return true;
}
