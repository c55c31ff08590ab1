#include "SimLinkServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "SimCameraSession.h"
#include "link/LinkAuth.h"
#include "util/Log.h"

SimLinkServer::SimLinkServer(std::map<std::string, std::shared_ptr<SimCamera>> cameras,
                             int handshakeTimeoutMs)
    : cameras_(std::move(cameras)), handshakeTimeoutMs_(handshakeTimeoutMs) {}

SimLinkServer::~SimLinkServer() { Stop(); }

bool SimLinkServer::Start(const std::string& host, uint16_t port, std::string* why) {
  listenFd_ = ListenLinkTcp(host, port, &port_, why);
  if (listenFd_ < 0) return false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void SimLinkServer::Stop() {
  if (stopping_.exchange(true)) return;
  stopWaker_.Wake();
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> guard(workersLock_);
    for (auto& w : workers_) {
      std::lock_guard<std::mutex> workerGuard(w->lock);
      if (w->session) w->session->Drop(false);
      else if (w->link) w->link->Abort();
    }
  }
  Reap(true);
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

void SimLinkServer::Reap(bool all) {
  std::list<std::unique_ptr<Worker>> finished;
  {
    std::lock_guard<std::mutex> guard(workersLock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& w : finished) w->thread.join();
}

void SimLinkServer::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopWaker_.Fd(), POLLIN, 0}};
    int n = poll(fds, 2, 1000);
    Reap(false);
    if (n <= 0 || fds[1].revents) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors (or a similar lasting failure): back off instead of spinning.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        poll(nullptr, 0, 100);
      continue;
    }
    auto worker = std::make_unique<Worker>();
    Worker* raw = worker.get();
    std::lock_guard<std::mutex> guard(workersLock_);
    workers_.push_back(std::move(worker));
    raw->thread = std::thread([this, raw, fd] {
      Serve(raw, fd);
      raw->done = true;
    });
  }
}

void SimLinkServer::Serve(Worker* worker, int fd) {
  auto link = std::make_unique<LinkConnection>(fd);
  {
    std::lock_guard<std::mutex> guard(worker->lock);
    worker->link = link.get();
  }
  // Stop() may have passed this worker before it published its link.
  if (stopping_) link->Abort();
  LinkMessage first;
  if (link->Read(&first, handshakeTimeoutMs_) == LinkConnection::ReadResult::Message) {
    std::string why;
    if (first.Type() == LinkMsgType::ResolveReq) {
      std::string uid;
      LinkResolveAnswer answer;
      if (!ParseResolveReq(first, &uid, &why)) {
        link->Close(LinkByeReason::ProtocolError, why);
      } else {
        auto found = cameras_.find(uid);
        if (found != cameras_.end()) found->second->CountLinkRequest();
        if (found == cameras_.end()) {
          answer.status = LinkResolveStatus::UnknownUid;
        } else if (!found->second->Reachable()) {
          answer.status = LinkResolveStatus::Offline;
        } else {
          answer.status = LinkResolveStatus::Found;
          answer.port = port_;  // the cameras live behind this same port
        }
        LinkBytes out;
        EncodeResolveAnswer(answer, out);
        link->Send(out);
        // The client closes after reading; wait for that so the answer is not cut off.
        link->Read(&first, 1000);
      }
    } else if (first.Type() == LinkMsgType::Hello) {
      ServeCamera(worker, link, first);
    } else {
      why = std::string("unexpected first message ") + LinkTypeName(first.type);
      link->Close(LinkByeReason::ProtocolError, why);
    }
  }
  std::lock_guard<std::mutex> guard(worker->lock);
  worker->link = nullptr;
}

void SimLinkServer::ServeCamera(Worker* worker, std::unique_ptr<LinkConnection>& link,
                                const LinkMessage& helloMessage) {
  LinkHello hello;
  std::string why;
  LinkBytes out;
  if (!ParseHello(helloMessage, &hello, &why)) {
    link->Close(LinkByeReason::ProtocolError, why);
    return;
  }
  auto found = cameras_.find(hello.uid);
  if (found == cameras_.end()) {
    EncodeAuthResult(LinkAuthCode::UnknownUid, out);
    link->Send(out);
    link->Close(LinkByeReason::Normal, "unknown UID");
    return;
  }
  std::shared_ptr<SimCamera> camera = found->second;
  camera->CountLinkRequest();
  if (!camera->Reachable()) return;  // an unreachable camera does not answer at all

  LinkNonce cameraNonce;
  MakeLinkNonce(&cameraNonce);
  EncodeChallenge(cameraNonce, out);
  if (!link->Send(out)) return;
  LinkMessage reply;
  LinkProof proof;
  if (link->Read(&reply, handshakeTimeoutMs_) != LinkConnection::ReadResult::Message) return;
  if (!ParseProof(reply, &proof, &why)) {
    link->Close(LinkByeReason::ProtocolError, why);
    return;
  }
  const SimCameraConfig& cfg = camera->Config();
  out.clear();
  if (!LinkProofMatches(proof, ComputeLinkProof(cfg.password, cfg.uid, hello.clientNonce, cameraNonce))) {
    WriteLog("sim camera %s: wrong password proof", cfg.uid.c_str());
    EncodeAuthResult(LinkAuthCode::WrongPassword, out);
    link->Send(out);
    link->Close(LinkByeReason::Normal, "wrong password");
    return;
  }

  LinkConnection* rawLink = link.get();
  auto session = std::make_shared<SimCameraSession>(camera, std::move(link));
  {
    std::lock_guard<std::mutex> guard(worker->lock);
    worker->session = session;
  }
  if (stopping_ || !camera->AddSession(session.get())) {
    EncodeAuthResult(LinkAuthCode::Refused, out);
    rawLink->Send(out);
    rawLink->Close(LinkByeReason::Normal, "camera refused the session");
  } else {
    EncodeAuthResult(LinkAuthCode::Ok, out);
    if (rawLink->Send(out)) session->Run();
    camera->RemoveSession(session.get());
  }
  std::lock_guard<std::mutex> guard(worker->lock);
  worker->link = nullptr;
  worker->session.reset();
}
