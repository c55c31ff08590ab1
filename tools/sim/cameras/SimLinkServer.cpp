/*
 * Accepts TCP connections on one port and gives each its own worker thread, which peeks at the
 * first byte to choose between a TLS camera link and plain frames. For TLS, the client-hello
 * callback maps the server name to a camera and installs that camera's certificate, leaving its
 * choice in a HelloPick held in the SSL's ex-data slot, where the ALPN callback reads it too. The
 * worker then reads the first frame and either answers a ResolveReq or runs the Hello, Challenge
 * and Proof sign-in before handing the link to a SimCameraSession. Each Worker publishes its link
 * and session under its own lock, so Stop can abort or drop them from another thread.
 */
#include "SimLinkServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "SimCameraSession.h"
#include "link/LinkAuth.h"
#include "util/Log.h"

SimLinkServer::SimLinkServer(std::map<std::string, std::shared_ptr<SimCamera>> cameras,
                             int handshakeTimeoutMs)
    : cameras_(std::move(cameras)), handshakeTimeoutMs_(handshakeTimeoutMs) {}

SimLinkServer::~SimLinkServer() { Stop(); }

namespace {
constexpr int kTlsRecordHandshake = 0x16;  // the first byte of every TLS client hello

// What the hello callback found, for the connection's thread.
struct HelloPick {
  std::shared_ptr<SimCamera> camera;
  bool plain = false;  // the named camera speaks without TLS
};
// Made once by Start; on each connection it points at a HelloPick on the worker's stack, which
// lives only while Serve's handshake block runs.
int gPickIndex = -1;  // SSL ex-data slot of the HelloPick

// The host name of a server_name extension (RFC 6066); false when malformed.
bool ServerNameOf(const unsigned char* p, size_t size, std::string* name) {
  // The layout is a two-byte list length, then the first entry's type byte, its two-byte length
  // and the name. For the 3-byte name cam, size must be 8 and the list length 6. Bytes after the
  // first name are not looked at.
  if (size < 5) return false;
  const size_t list = size_t(p[0]) << 8 | p[1];
  const size_t length = size_t(p[3]) << 8 | p[4];
  if (list != size - 2 || p[2] != 0 /* host_name */ || 5 + length > size) return false;
  name->assign(reinterpret_cast<const char*>(p + 5), length);
  return true;
}
}  // namespace

// Runs inside the handshake before any reply, so the camera is chosen per connection from its
// server name; self is the server that Start registered. The alert is set before each failing
// path: unrecognized name while the camera is unknown, internal error once a certificate cannot be
// installed.
int SimLinkServer::OnClientHello(SSL* ssl, int* alert, void* self) {
  auto* server = static_cast<SimLinkServer*>(self);
  auto* pick = static_cast<HelloPick*>(SSL_get_ex_data(ssl, gPickIndex));
  const unsigned char* ext = nullptr;
  size_t size = 0;
  std::string name, uid;
  *alert = SSL_AD_UNRECOGNIZED_NAME;
  if (!pick || !SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_server_name, &ext, &size) ||
      !ServerNameOf(ext, size, &name) || !LinkServerNameToUid(name, &uid))
    return SSL_CLIENT_HELLO_ERROR;
  auto found = server->cameras_.find(uid);
  if (found == server->cameras_.end()) return SSL_CLIENT_HELLO_ERROR;
  if (found->second->Plain()) {
    pick->plain = true;
    // Returning retry suspends the handshake, and Serve sees that as Suspended.
    return SSL_CLIENT_HELLO_RETRY;  // nothing sent yet: the thread answers in plain
  }
  std::shared_ptr<const SimCameraIdentity> identity = found->second->Identity();
  *alert = SSL_AD_INTERNAL_ERROR;
  if (!identity || SSL_use_cert_and_key(ssl, identity->cert.get(), identity->key.get(), nullptr, 1) != 1)
    return SSL_CLIENT_HELLO_ERROR;
  // Set only on this success path, so a completed handshake always has a camera in the pick.
  pick->camera = found->second;
  return SSL_CLIENT_HELLO_SUCCESS;
}

int SimLinkServer::OnAlpn(SSL* ssl, const unsigned char** out, unsigned char* outSize,
                          const unsigned char* in, unsigned int inSize, void* arg) {
  // The hello callback ran first, so the pick names the camera.
  auto* pick = static_cast<HelloPick*>(SSL_get_ex_data(ssl, gPickIndex));
  if (pick && pick->camera && pick->camera->SignInMode() == SimCamera::SignIn::Version2)
    return SSL_TLSEXT_ERR_NOACK;
  return SelectLinkProtocol(ssl, out, outSize, in, inSize, arg);
}

bool SimLinkServer::Start(const std::string& host, uint16_t port, std::string* why) {
  static std::once_flag once;
  // The ex-data index is process-wide and shared by every server, so it is made only once across
  // all Start calls.
  std::call_once(once, [] { gPickIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr); });
  tls_ = MakeLinkServerTlsContext(why);
  if (!tls_) return false;
  // The callbacks go on the context before any connection exists, so each SSL that Serve makes
  // from tls_ has them.
  SSL_CTX_set_client_hello_cb(tls_.get(), &SimLinkServer::OnClientHello, this);
  SSL_CTX_set_alpn_select_cb(tls_.get(), &SimLinkServer::OnAlpn, nullptr);
  listenFd_ = ListenLinkTcp(host, port, &port_, why);
  if (listenFd_ < 0) return false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void SimLinkServer::Stop() {
  // exchange makes a second Stop, such as the destructor's after an explicit one, return at once.
  if (stopping_.exchange(true)) return;
  // The waker ends the acceptor's poll early. Joining the acceptor before walking workers_ means
  // no worker can be added afterwards.
  stopWaker_.Wake();
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> guard(workersLock_);
    for (auto& w : workers_) {
      std::lock_guard<std::mutex> workerGuard(w->lock);
      // A signed-in worker is dropped through its session, and one still in its handshake has only
      // its link to abort. Both happen under the worker's lock, so Serve cannot clear the pointers
      // meanwhile.
      if (w->session) w->session->Drop(false);
      else if (w->link) w->link->Abort();
    }
  }
  // Joins every worker, finished or not; the aborts above are what let the unfinished ones return.
  Reap(true);
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

// Workers are moved out under workersLock_ but joined after it is released, so the joins do not
// block others that take the lock.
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
    // The one-second timeout lets finished workers be reaped even while no connection arrives.
    int n = poll(fds, 2, 1000);
    Reap(false);
    // A wake on the stop descriptor skips the accept, and the loop's condition then ends it.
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
      // done is set only after Serve returns, so joining a done worker waits for no more than the
      // thread's exit.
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
  std::shared_ptr<SimCamera> tlsCamera;
  const int firstByte = link->PeekByte(handshakeTimeoutMs_);
  bool goOn = firstByte >= 0;
  // Any other first byte is left in place and read as a plain frame below.
  if (firstByte == kTlsRecordHandshake) {
    HelloPick pick;
    LinkSslPtr ssl(SSL_new(tls_.get()));
    goOn = ssl != nullptr;
    if (goOn) {
      SSL_set_ex_data(ssl.get(), gPickIndex, &pick);
      SSL_set_accept_state(ssl.get());
      link->AttachTls(std::move(ssl));
      switch (link->Handshake(handshakeTimeoutMs_)) {
        case LinkConnection::HandshakeResult::Done:
          // The hello callback set pick.camera on its success path, which a completed handshake
          // has passed through.
          pick.camera->CountHandshake();
          if (!LinkPeerSpeaksCurrentVersion(link->Tls()) &&
              pick.camera->SignInMode() != SimCamera::SignIn::Version2) {
            // A client that offered no version is an older one: its proof
            // would not match, and it would not check ours.
            link->Close(LinkByeReason::ProtocolError,
                        std::string("this camera speaks link version 3 (TLS ALPN ") + kLinkAlpnName + ")");
            goOn = false;
            break;
          }
          tlsCamera = pick.camera;
          break;
        case LinkConnection::HandshakeResult::Suspended:
          // A camera without TLS reads the client hello as a frame with a
          // wrong magic and says so in plain.
          link->ContinuePlain();
          link->Close(LinkByeReason::ProtocolError, "wrong magic");
          goOn = false;
          break;
        default:
          goOn = false;
          break;
      }
    }
  }
  LinkMessage first;
  // Reads the first frame inside TLS after Done, or in plain when the first byte was not a TLS
  // record.
  const bool framed = goOn && link->Read(&first, handshakeTimeoutMs_) == LinkConnection::ReadResult::Message;
  // Counts TLS connections whose first frame did not arrive.
  if (tlsCamera && !framed) tlsCamera->CountTlsLinkWithoutFrames();
  if (framed) {
    std::string why;
    // ResolveReq is only taken in plain; inside TLS it falls to the unexpected-message branch.
    if (first.Type() == LinkMsgType::ResolveReq && !tlsCamera) {
      std::string uid;
      LinkResolveAnswer answer;
      if (!ParseResolveReq(first, &uid, &why)) {
        link->Close(LinkByeReason::ProtocolError, why);
      } else {
        auto found = cameras_.find(uid);
        // Counted even for an offline camera, so the count follows requests, not Found answers.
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
      // link is passed by reference: ServeCamera may move it into a session, after which it is
      // null here.
      ServeCamera(worker, link, first, tlsCamera);
    } else {
      why = std::string("unexpected first message ") + LinkTypeName(first.type);
      link->Close(LinkByeReason::ProtocolError, why);
    }
  }
  // Unpublished before link is destroyed at the end of Serve, so Stop does not reach a destroyed
  // connection.
  std::lock_guard<std::mutex> guard(worker->lock);
  worker->link = nullptr;
}

void SimLinkServer::ServeCamera(Worker* worker, std::unique_ptr<LinkConnection>& link,
                                const LinkMessage& helloMessage,
                                const std::shared_ptr<SimCamera>& tlsCamera) {
  LinkHello hello;
  std::string why;
  LinkBytes out;
  if (!ParseHello(helloMessage, &hello, &why)) {
    link->Close(LinkByeReason::ProtocolError, why);
    return;
  }
  // On TLS the Hello must name the camera whose certificate was shown; a plain Hello is checked
  // below to be for a plain camera.
  if (tlsCamera && hello.uid != tlsCamera->Config().uid) {
    link->Close(LinkByeReason::ProtocolError, "Hello names another camera than the TLS server name");
    return;
  }
  auto found = cameras_.find(hello.uid);
  // Counted before the TLS-only check, so rejected Hellos count too.
  if (found != cameras_.end()) found->second->CountHello();
  if (found != cameras_.end() && !tlsCamera && !found->second->Plain()) {
    link->Close(LinkByeReason::ProtocolError, "this camera speaks TLS only");
    return;
  }
  if (found == cameras_.end()) {
    // An unknown UID gets an explicit result with an empty proof before the close.
    EncodeAuthResult({LinkAuthCode::UnknownUid, {}}, out);
    link->Send(out);
    link->Close(LinkByeReason::Normal, "unknown UID");
    return;
  }
  std::shared_ptr<SimCamera> camera = found->second;
  camera->CountLinkRequest();
  if (!camera->Reachable()) return;  // an unreachable camera does not answer at all

  LinkNonce cameraNonce;
  // A fresh camera nonce for each sign-in goes into both proofs, along with the client's nonce and
  // the session binding, which ties each proof to this exchange.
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
  // A plain link (tests, benchmark) has no session to bind to: all zero.
  LinkSessionBinding binding{};
  // On TLS the binding has to come from the session, and a failed export closes the link.
  if (link->Tls() && !LinkExportSessionBinding(link->Tls(), &binding)) {
    link->Close(LinkByeReason::ProtocolError, "no TLS session binding");
    return;
  }
  const bool impostor = camera->SignInMode() == SimCamera::SignIn::Impostor;
  // An impostor skips the check and accepts any proof.
  if (!impostor && !LinkProofMatches(proof, ComputeLinkProof(LinkProofRole::Client, cfg.password, cfg.uid,
                                                             hello.clientNonce, cameraNonce, binding))) {
    WriteLog("sim camera %s: wrong password proof", cfg.uid.c_str());
    EncodeAuthResult({LinkAuthCode::WrongPassword, {}}, out);
    link->Send(out);
    link->Close(LinkByeReason::Normal, "wrong password");
    return;
  }

  // Kept for use after the move; the session owns the link now and lives until this function
  // returns.
  LinkConnection* rawLink = link.get();
  auto session = std::make_shared<SimCameraSession>(camera, std::move(link));
  {
    std::lock_guard<std::mutex> guard(worker->lock);
    // Published before AddSession, so Stop can drop the session while Run blocks.
    worker->session = session;
  }
  // Either Stop saw the published session or this check sees stopping_, so a stopping server does
  // not start a new session.
  if (stopping_ || !camera->AddSession(session.get())) {
    EncodeAuthResult({LinkAuthCode::Refused, {}}, out);
    rawLink->Send(out);
    rawLink->Close(LinkByeReason::Normal, "camera refused the session");
  } else {
    // An impostor does not know the password: it passes the client's own
    // proof back as its answer, which the role labels make worthless.
    EncodeAuthResult({LinkAuthCode::Ok,
                      impostor ? proof
                               : ComputeLinkProof(LinkProofRole::Camera, cfg.password, cfg.uid,
                                                  hello.clientNonce, cameraNonce, binding)},
                     out);
    // RemoveSession runs whether Run ran or the Ok result could not be sent.
    if (rawLink->Send(out)) session->Run();
    camera->RemoveSession(session.get());
  }
  // Both pointers are cleared before the session is released, so Stop does not drop a finished
  // session.
  std::lock_guard<std::mutex> guard(worker->lock);
  worker->link = nullptr;
  worker->session.reset();
}
