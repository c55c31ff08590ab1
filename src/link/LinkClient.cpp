/*
 * Connects to a camera in two steps. It asks the link server where the camera is, then opens TLS
 * to that address, checks key, pin and version, and runs the Hello, challenge and proof exchange
 * both ways. Connect wraps DoConnect, which uses ConnectTo, AwaitReply and SecureCamera.
 * Afterwards Read and the Send methods use the connection in current_. lock_ guards current_,
 * aborted_ and connected_, so Abort can end a connect or a live link in progress.
 */
#include "link/LinkClient.h"

#include "link/LinkAuth.h"
#include "link/LinkSocket.h"
#include "util/Hex.h"

namespace {
constexpr int kCameraSendTimeoutMs = 5000;  // a camera that takes no data for this long is gone
}  // namespace

// The return after the switch covers a value outside the enum.
const char* LinkConnectResultName(LinkConnectResult result) {
  switch (result) {
    case LinkConnectResult::Connected: return "connected";
    case LinkConnectResult::WrongPassword: return "wrong password";
    case LinkConnectResult::UnknownUid: return "unknown UID";
    case LinkConnectResult::Refused: return "refused";
    case LinkConnectResult::TimedOut: return "timed out";
    case LinkConnectResult::Offline: return "camera offline";
    case LinkConnectResult::IdentityChanged: return "camera identity changed";
    case LinkConnectResult::OutdatedCamera: return "camera speaks an older link version";
    case LinkConnectResult::Failed: return "failed";
  }
  return "failed";
}

// Aborting here ends any connection still held, whether it was signed in or still connecting.
LinkClient::~LinkClient() { Abort(); }

std::shared_ptr<LinkConnection> LinkClient::Current() const {
  std::lock_guard<std::mutex> guard(lock_);
  return current_;
}

// Once Abort has run, any connection stored afterwards is aborted at once, so one opened while the
// abort raced the connect cannot stay open.
void LinkClient::SetCurrent(std::shared_ptr<LinkConnection> link) {
  std::lock_guard<std::mutex> guard(lock_);
  current_ = std::move(link);
  if (aborted_ && current_) current_->Abort();
}

// State is copied under the lock and acted on outside it. Waking abortWaker_ releases a TCP
// connect waiting in ConnectLinkTcp. A signed-in link is closed with a Normal reason, and one
// still connecting is aborted. Nothing here clears aborted_, so a later Connect on this client
// ends as Failed.
void LinkClient::Abort() {
  std::shared_ptr<LinkConnection> link;
  bool wasConnected;
  {
    std::lock_guard<std::mutex> guard(lock_);
    aborted_ = true;
    link = current_;
    wasConnected = connected_;
  }
  abortWaker_.Wake();
  if (!link) return;
  if (wasConnected)
    link->Close(LinkByeReason::Normal, "client closed the link");
  else
    link->Abort();
}

std::string LinkClient::LastError() const { return error_; }

// Returns the socket or -1. On failure error_ names host:port, and every TCP error other than
// Refused and TimedOut is reported as Failed.
int LinkClient::ConnectTo(const std::string& host, uint16_t port, LinkConnectResult* failure) {
  LinkTcpError tcpError = LinkTcpError::None;
  std::string why;
  int fd = ConnectLinkTcp(host, port, options_.connectTimeoutMs, abortWaker_, &tcpError, &why);
  if (fd >= 0) return fd;
  error_ = host + ":" + std::to_string(port) + ": " + why;
  switch (tcpError) {
    case LinkTcpError::Refused: *failure = LinkConnectResult::Refused; break;
    case LinkTcpError::TimedOut: *failure = LinkConnectResult::TimedOut; break;
    default: *failure = LinkConnectResult::Failed; break;
  }
  return -1;
}

// The deadline is fixed before the loop, so keep-alives do not extend it: with replyTimeoutMs
// 3000, a keep-alive at 2000 leaves 1000 for the next read. A Bye becomes Refused.
LinkConnectResult LinkClient::AwaitReply(LinkConnection& link, LinkMessage* out) {
  int64_t deadline = LinkNowMs() + options_.replyTimeoutMs;
  for (;;) {
    int left = int(std::max<int64_t>(0, deadline - LinkNowMs()));
    switch (link.Read(out, left)) {
      case LinkConnection::ReadResult::Timeout:
        error_ = "no answer within the time-out";
        return LinkConnectResult::TimedOut;
      case LinkConnection::ReadResult::Closed:
        error_ = link.CloseReason();
        return LinkConnectResult::Failed;
      case LinkConnection::ReadResult::Message:
        break;
    }
    if (out->Type() == LinkMsgType::KeepAlive) continue;
    if (out->Type() == LinkMsgType::Bye) {
      LinkBye bye;
      std::string why;
      error_ = ParseBye(*out, &bye, &why) ? "camera said: " + bye.text : why;
      return LinkConnectResult::Refused;
    }
    return LinkConnectResult::Connected;  // "a reply arrived"; the caller checks its type
  }
}

// After DoConnect, under the lock, a success that raced with Abort becomes Failed. Any failure
// aborts and drops the stored connection, so Read and the Send methods find none. connected_ then
// tells Abort whether to close or abort.
LinkConnectResult LinkClient::Connect(const std::string& linkServer, const std::string& uid,
                                      const std::string& password,
                                      const LinkClientOptions& options) {
  options_ = options;
  LinkConnectResult result = DoConnect(linkServer, uid, password);
  std::lock_guard<std::mutex> guard(lock_);
  if (aborted_ && result == LinkConnectResult::Connected) {
    error_ = "aborted";
    result = LinkConnectResult::Failed;
  }
  connected_ = result == LinkConnectResult::Connected;
  if (!connected_ && current_) {
    current_->Abort();
    current_.reset();
  }
  return result;
}

// Each failure returns with error_ set and leaves the stored connection for Connect to abort.
LinkConnectResult LinkClient::DoConnect(const std::string& linkServer, const std::string& uid,
                                        const std::string& password) {
  std::string serverHost;
  uint16_t serverPort = 0;
  if (!ParseLinkHostPort(linkServer, &serverHost, &serverPort)) {
    error_ = "link server address is not host:port";
    return LinkConnectResult::Failed;
  }
  if (!IsValidLinkUid(uid)) {
    error_ = "UID is empty, too long or not printable ASCII";
    return LinkConnectResult::UnknownUid;
  }
  LinkConnectResult failure = LinkConnectResult::Failed;
  LinkMessage reply;
  std::string why;

  // 1. Where is the camera?
  LinkResolveAnswer where;
  {
    int fd = ConnectTo(serverHost, serverPort, &failure);
    if (fd < 0) return failure;
    auto resolver = std::make_shared<LinkConnection>(fd, options_.replyTimeoutMs);
    // Stored so that Abort can reach the resolver while it waits for the answer.
    SetCurrent(resolver);
    LinkBytes request;
    EncodeResolveReq(uid, request);
    if (!resolver->Send(request)) {
      error_ = "link server: " + resolver->CloseReason();
      return LinkConnectResult::Failed;
    }
    LinkConnectResult r = AwaitReply(*resolver, &reply);
    if (r != LinkConnectResult::Connected) {
      error_ = "link server: " + error_;
      return r;
    }
    if (!ParseResolveAnswer(reply, &where, &why)) {
      error_ = "link server: " + why;
      resolver->Close(LinkByeReason::ProtocolError, why);
      return LinkConnectResult::Failed;
    }
    resolver->Close(LinkByeReason::Normal, "resolved");
    SetCurrent(nullptr);
  }
  if (where.status == LinkResolveStatus::UnknownUid) {
    error_ = "link server does not know the UID";
    return LinkConnectResult::UnknownUid;
  }
  if (where.status == LinkResolveStatus::Offline) {
    error_ = "link server reports the camera offline";
    return LinkConnectResult::Offline;
  }

  // 2. TLS, the pin, then Hello, challenge, proof.
  LinkSslPtr ssl;
  // With plainForTests the connection has no TLS; SecureCamera then returns at once and the
  // binding keeps its initial value.
  if (!options_.plainForTests) {
    ssl = NewLinkClientSsl(uid, &error_);
    if (!ssl) return LinkConnectResult::Failed;
  }
  // An empty host in the answer means the camera is reached at the link server's own host, on the
  // answered port.
  int fd = ConnectTo(where.host.empty() ? serverHost : where.host, where.port, &failure);
  if (fd < 0) return failure;
  auto link = std::make_shared<LinkConnection>(fd, kCameraSendTimeoutMs, std::move(ssl));
  SetCurrent(link);
  LinkSessionBinding binding{};
  // The TLS checks come before any Hello, so a camera that fails them never receives the uid or a
  // nonce.
  const LinkConnectResult secured = SecureCamera(*link, uid, &binding);
  if (secured != LinkConnectResult::Connected) return secured;
  LinkHello hello;
  hello.uid = uid;
  // A fresh nonce for each attempt, so a proof recorded from an earlier connect does not match
  // this one.
  if (!MakeLinkNonce(&hello.clientNonce)) {
    error_ = "no random source for the nonce";
    return LinkConnectResult::Failed;
  }
  LinkBytes out;
  EncodeHello(hello, out);
  if (!link->Send(out)) {
    error_ = "camera: " + link->CloseReason();
    return LinkConnectResult::Failed;
  }
  // Only one Challenge is answered; a second falls through to the AuthResult check and ends the
  // sign-in as unexpected. The flag also shows whether a proof was sent before an acceptance.
  bool provedOnce = false;
  LinkNonce cameraNonce{};
  for (;;) {
    LinkConnectResult r = AwaitReply(*link, &reply);
    if (r != LinkConnectResult::Connected) {
      error_ = "camera: " + error_;
      return r;
    }
    if (reply.Type() == LinkMsgType::Challenge && !provedOnce) {
      ParseNonce(reply, &cameraNonce, &why);
      out.clear();
      EncodeProof(ComputeLinkProof(LinkProofRole::Client, password, uid, hello.clientNonce, cameraNonce,
                                   binding),
                  out);
      if (!link->Send(out)) {
        error_ = "camera: " + link->CloseReason();
        return LinkConnectResult::Failed;
      }
      provedOnce = true;
      continue;
    }
    if (reply.Type() != LinkMsgType::AuthResult) {
      error_ = "camera: unexpected " + std::string(LinkTypeName(reply.type)) + " during sign-in";
      link->Close(LinkByeReason::ProtocolError, error_);
      return LinkConnectResult::Failed;
    }
    LinkAuthResult verdict;
    // When the result does not parse, its first payload byte decides: an Ok code yields
    // WrongPassword, anything else Failed.
    if (!ParseAuthResult(reply, &verdict, &why)) {
      // An acceptance that does not parse is one without the camera's proof:
      // as good as a refusal of the password, not a fault worth retrying.
      const bool accepted = reply.payload[0] == uint8_t(LinkAuthCode::Ok);
      error_ = accepted ? "camera accepted but did not prove it knows the password (" + why + ")"
                        : "camera: " + why;
      link->Close(LinkByeReason::ProtocolError, error_);
      return accepted ? LinkConnectResult::WrongPassword : LinkConnectResult::Failed;
    }
    switch (verdict.code) {
      case LinkAuthCode::Ok:
        if (!provedOnce) {
          // A camera that accepts without a proof is not one we trust.
          error_ = "camera accepted without a challenge";
          link->Close(LinkByeReason::ProtocolError, error_);
          return LinkConnectResult::Failed;
        }
        // Before anything is pinned, shown or kept: a peer that accepts any
        // proof (an impostor behind a forged resolve answer) cannot make this one.
        if (!LinkProofMatches(verdict.cameraProof,
                              ComputeLinkProof(LinkProofRole::Camera, password, uid, hello.clientNonce,
                                               cameraNonce, binding))) {
          // A camera proof that does not match is reported like a refused password, and nothing is
          // pinned.
          error_ = "camera accepted but did not prove it knows the password (its proof does not match)";
          link->Close(LinkByeReason::Normal, "the camera did not prove it knows the password");
          return LinkConnectResult::WrongPassword;
        }
        // Trust on first use: a camera is pinned only once it proved its password.
        if (options_.pins && link->Tls() &&
            options_.pins->Check(uid, peerKey_) == LinkPinStore::Verdict::Unknown)
          options_.pins->Remember(uid, peerKey_);
        // A key is remembered only on an Unknown verdict, since SecureCamera already rejected
        // Mismatch. peerKey_ is the hash taken from this connection, and a link without TLS is
        // never pinned.
        error_.clear();
        return LinkConnectResult::Connected;
      // Refusals return without closing; Connect then aborts the stored connection.
      case LinkAuthCode::WrongPassword:
        error_ = "camera refused the password";
        return LinkConnectResult::WrongPassword;
      case LinkAuthCode::UnknownUid:
        error_ = "camera does not serve the UID";
        return LinkConnectResult::UnknownUid;
      case LinkAuthCode::Refused:
        error_ = "camera refused the session";
        return LinkConnectResult::Refused;
    }
  }
}

// Without TLS there is nothing to check. Otherwise the checks run in order: handshake, key hash
// and binding, key acceptability, pin, then version. Each failure aborts without a Bye. The
// peerKey_ set here is what DoConnect later pins.
LinkConnectResult LinkClient::SecureCamera(LinkConnection& link, const std::string& uid,
                                           LinkSessionBinding* binding) {
  if (!link.Tls()) return LinkConnectResult::Connected;
  switch (link.Handshake(options_.replyTimeoutMs)) {
    case LinkConnection::HandshakeResult::Done:
      break;
    case LinkConnection::HandshakeResult::TimedOut:
      error_ = "camera: TLS handshake timed out";
      return LinkConnectResult::TimedOut;
    default:
      // A camera that does not speak TLS (or not 1.3) ends here too.
      error_ = "camera: " + link.CloseReason();
      return LinkConnectResult::Failed;
  }
  if (!LinkPeerKeyHash(link.Tls(), &peerKey_) || !LinkExportSessionBinding(link.Tls(), binding)) {
    error_ = "camera: no usable certificate or session (" + LinkTlsErrorText() + ")";
    link.Abort();
    return LinkConnectResult::Failed;
  }
  std::string why;
  if (!LinkPeerKeyAcceptable(link.Tls(), &why)) {
    error_ = "camera: its certificate has " + why + ", not a key the link accepts";
    link.Abort();
    return LinkConnectResult::Failed;
  }
  if (options_.pins && options_.pins->Check(uid, peerKey_) == LinkPinStore::Verdict::Mismatch) {
    // Not even a Hello: a camera that is not the one we know learns nothing.
    error_ = "its key " + HexText(peerKey_.data(), peerKey_.size()).substr(0, 16) +
             "... is not the one pinned at its first sign-in";
    link.Abort();
    return LinkConnectResult::IdentityChanged;
  }
  if (!LinkPeerSpeaksCurrentVersion(link.Tls())) {
    // Such a camera could not prove it knows the password, so it is not asked
    // to: it gets no Hello and no proof to guess the password from.
    error_ = std::string("the camera did not agree to link version ") +
             std::to_string(kLinkProtocolVersion) + " (TLS ALPN \"" + kLinkAlpnName +
             "\"): an older camera cannot prove it knows the password; update its firmware";
    link.Abort();
    return LinkConnectResult::OutdatedCamera;
  }
  return LinkConnectResult::Connected;
}

// Each pass first checks the timers: a link silent for deadAfterMs is closed, and one idle for
// keepAliveMs sends a keep-alive. It then waits until the earliest of the next keep-alive, the
// dead time and the caller's deadline. Example: keepAliveMs 10000, deadAfterMs 30000, last send 0,
// last receive 5000, now 8000, no deadline: wake = min(10000, 35000), so it waits 2000.
LinkClient::ReadResult LinkClient::Read(LinkMessage* out, int timeoutMs) {
  std::shared_ptr<LinkConnection> link = Current();
  if (!link) return ReadResult::Closed;
  int64_t deadline = timeoutMs < 0 ? -1 : LinkNowMs() + timeoutMs;
  for (;;) {
    int64_t now = LinkNowMs();
    if (now - link->LastReceiveMs() >= options_.deadAfterMs) {
      error_ = "camera silent for too long";
      link->Close(LinkByeReason::Timeout, error_);
      return ReadResult::Closed;
    }
    if (now - link->LastSendMs() >= options_.keepAliveMs) {
      LinkBytes ka;
      EncodeEmpty(LinkMsgType::KeepAlive, ka);
      link->Send(ka);
    }
    int64_t wake = std::min(link->LastSendMs() + options_.keepAliveMs,
                            link->LastReceiveMs() + options_.deadAfterMs);
    if (deadline >= 0) wake = std::min(wake, deadline);
    int wait = int(std::max<int64_t>(0, wake - now));
    switch (link->Read(out, wait)) {
      case LinkConnection::ReadResult::Closed:
        error_ = link->CloseReason();
        return ReadResult::Closed;
      case LinkConnection::ReadResult::Timeout:
        // A timeout before the caller's deadline was only a timer wake-up, so the timers are
        // checked again.
        if (deadline >= 0 && LinkNowMs() >= deadline) return ReadResult::Timeout;
        continue;
      case LinkConnection::ReadResult::Message:
        break;
    }
    if (out->Type() == LinkMsgType::KeepAlive) continue;
    if (out->Type() == LinkMsgType::Bye) {
      LinkBye bye;
      std::string why;
      error_ = ParseBye(*out, &bye, &why) ? "camera closed the link: " + bye.text : why;
      // A camera's Bye aborts the connection without being answered.
      link->Abort();
      return ReadResult::Closed;
    }
    return ReadResult::Message;
  }
}

// False when no connection is stored or the send fails.
bool LinkClient::SendFrames(const LinkBytes& encoded) {
  std::shared_ptr<LinkConnection> link = Current();
  return link && link->Send(encoded);
}

bool LinkClient::Send(LinkMsgType emptyMessage) {
  LinkBytes out;
  return EncodeEmpty(emptyMessage, out) && SendFrames(out);
}

bool LinkClient::SendIoCtrl(uint32_t type, const uint8_t* data, size_t size) {
  LinkBytes out;
  return EncodeIoCtrl(type, data, size, out) && SendFrames(out);
}

bool LinkClient::SendAudio(const LinkAudioFrameView& frame) {
  LinkBytes out;
  return EncodeAudioFrame(frame, out) && SendFrames(out);
}
