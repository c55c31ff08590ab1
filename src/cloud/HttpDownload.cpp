// HttpClient::DownloadToFile: streams a GET reply into a file.
#include <cstdio>
#include <filesystem>

#include "cloud/HttpClient.h"
#include "cloud/HttpTransport.h"
#include "util/Log.h"

namespace {

constexpr long kDownloadReadSize = 20480;

// State of one download, shared by the libcurl callbacks on the calling thread.
struct Transfer {
  CURL* curl = nullptr;
  const std::string* localPath = nullptr;
  const DownloadProgress* progress = nullptr;
  void* context = nullptr;
  const std::atomic<bool>* abort = nullptr;   // the client's: its owner is going away
  const std::atomic<bool>* cancel = nullptr;  // this download's: nobody waits for it any more
  bool started = false;     // a 200 status was seen and the file is open
  bool createFailed = false;
  bool announced = false;   // the server gave a Content-Length
  std::FILE* file = nullptr;
  int64_t total = 0;
  int64_t done = 0;

  void Report(int state, int64_t t, int64_t d) {
    if (*progress) (*progress)(state, *localPath, t, d, context);
  }

  // Runs once the status line and headers are in: only a 200 reply gets a file.
  bool Start() {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return false;
    // The announced length is the honest total; without one the total
    // follows the bytes received.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    total = length > 0 ? static_cast<int64_t>(length) : 0;
    announced = length >= 0;
    if (!Fits(total)) return false;
    started = true;
    Report(DownloadRunning, total, 0);
    file = std::fopen(localPath->c_str(), "wb");
    if (!file) {
      createFailed = true;
      return false;
    }
    return true;
  }

  // Whether a file of this size may be written: below the fixed ceiling and
  // within the free space of the target's disk.
  bool Fits(int64_t size) const {
    if (size > HttpClient::kMaxDownloadBytes) {
      WriteLog("Download of %s refused: %lld bytes announced", localPath->c_str(), static_cast<long long>(size));
      return false;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(*localPath).parent_path();
    const std::filesystem::space_info space = std::filesystem::space(folder.empty() ? "." : folder, error);
    if (!error && static_cast<uintmax_t>(size) > space.available) {
      WriteLog("Download of %s refused: %lld bytes announced, %llu free", localPath->c_str(),
               static_cast<long long>(size), static_cast<unsigned long long>(space.available));
      return false;
    }
    return true;
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  bool endOfHeaders = n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n');
  if (!endOfHeaders || t->started) return n;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status / 100 == 1) return n;  // an interim reply; the real one follows
  if (!t->Start()) return 0;       // aborts the transfer
  return n;
}

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (!t->file) return 0;
  if (t->cancel && t->cancel->load()) return 0;
  // More than announced, or past the ceiling without an announcement: the
  // server is not sending the file it promised.
  const int64_t limit = t->announced ? t->total : HttpClient::kMaxDownloadBytes;
  if (static_cast<int64_t>(n) > limit - t->done) {
    WriteLog("Download of %s ended: more bytes than %lld", t->localPath->c_str(), static_cast<long long>(limit));
    return 0;
  }
  if (std::fwrite(data, 1, n, t->file) != n) return 0;
  t->done += static_cast<int64_t>(n);
  if (t->done != t->total) {
    if (t->done > t->total) t->total = t->done;
    t->Report(DownloadRunning, t->total, t->done);
  }
  return n;
}

// libcurl calls this about once a second even while nothing arrives, so a
// stalled download ends soon after either flag is raised.
int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<const Transfer*>(user);
  return (t->abort && t->abort->load()) || (t->cancel && t->cancel->load()) ? 1 : 0;
}

}  // namespace

void HttpClient::DownloadToFile(const std::string& url, const std::string& localPath,
                                const DownloadProgress& progress, void* context,
                                const std::atomic<bool>* cancel) {
  Transfer t;
  t.localPath = &localPath;
  t.progress = &progress;
  t.context = context;
  t.abort = abort_;
  t.cancel = cancel;
  if (!IsHttpUrl(url) || !handle_ || !handle_->curl) {
    t.Report(DownloadFailed, 0, 0);
    return;
  }
  Close();
  CURL* curl = handle_->curl;
  t.curl = curl;
  ApplyTransportOptions(*handle_, url, TransferKind::Download, abort_);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckStop);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadReadSize);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) FailedTransferResult(*handle_, rc, "DownloadToFile");
  Close();
  bool ok = rc == CURLE_OK && t.started && t.file != nullptr;
  if (t.file && std::fclose(t.file) != 0) ok = false;
  t.Report(ok ? DownloadDone : DownloadFailed, t.total, t.total);
}
