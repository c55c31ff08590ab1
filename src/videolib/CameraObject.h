#pragma once
// One camera object of the library: its connection thread (connect, sign in,
// stream, retry on RetrySchedule inside one attempt; a local camera's thread
// opens its RTSP URL instead of the link, CameraLocal.cpp), the media handling
// of what arrives (decode, newest picture, snapshot, recording, decoded
// queue, frame information), sound and IOCtrl.
//
// Threads: the public methods may be called from any thread except the
// camera's own callbacks.  The connection thread runs Run() and is the only
// caller of the On* handlers.  Connect and StopAndDisconnect hold attempt_
// from start to end, so they run one at a time per object: a connect never
// lands between a stop's abort and its cleanup.  Lock order: attempt_, then
// media_, then control_; nothing takes media_ while holding control_, and the
// connection thread never takes attempt_ (a stop joins it while holding it).  The callback lock (callbacks_.lock)
// is held only around calls out and never while taking media_ or control_
// from our side.
//
// Recordings end off the caller's thread: a stopped, cut or failed recorder
// goes to finisher_, whose thread waits for its file and then reports the
// end through the record callback.  Releasing the object does not wait for
// the disk either: the finisher is handed to ReleasedRecordings.h, which the
// library's release waits for, and gate_ closes so that nothing still
// writing reports to the object once it is gone.  A write error is reported
// by the recorder's own thread (OnRecordingFailed): the recording ends and
// 0x404 goes to the extra-message thread; so does a failure in the final
// flush of a recording that was already stopped.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "videolib/CallGate.h"
#include "videolib/CameraCallbacks.h"
#include "videolib/GopCache.h"
#include "videolib/H264Decoder.h"
#include "videolib/Recorder.h"
#include "videolib/RecordingFinisher.h"
#include "videolib/SoundLevel.h"
#include "videolib/VelmorVideoSDK.h"

class LinkClient;
struct LinkMessage;

namespace videolib {

class RtspSource;

// Where a local camera streams: its main URL and an optional second
// (lower-resolution) one, with the user the password belongs to.
struct LocalStreams {
  std::string mainUrl;
  std::string secondUrl;
  std::string user;
};

class CameraObject {
 public:
  // handle: what the callbacks are given as the camera.
  CameraObject(VELMOR_HANDLE handle, std::string name, std::string uid, std::string password);
  // A local camera; its URLs stand for the UID in the log, redacted.
  CameraObject(VELMOR_HANDLE handle, std::string name, LocalStreams streams, std::string password);
  ~CameraObject();
  CameraObject(const CameraObject&) = delete;
  CameraObject& operator=(const CameraObject&) = delete;

  VELMOR_HANDLE Handle() const { return handle_; }
  CameraCallbacks& Callbacks() { return callbacks_; }

  void Connect();
  void Start();
  void StartShow();
  void StopAndDisconnect();
  // A running attempt that waits to retry tries at once (a user asked for
  // the camera).  False when no attempt runs (never connected, stopped, or
  // ended for good): then only a connect starts one.
  bool RetryNow();
  int ConnectionState() const { return linkState_.load(); }
  bool IsLocal() const { return local_ != nullptr; }
  // A local camera with a second stream switches to it (or back to the main
  // one) at once; false when there is no such stream.
  bool UseSecondStream(bool second);
  bool SendIoCtrl(unsigned int type, const uint8_t* payload, int size);
  void SetName(const std::string& name);

  int Snapshot(const std::string& folder);
  int StartRecording(const std::string& folder, int width, int height);
  void StopRecording();

  bool StartListening();
  void StopListening();
  bool StartSpeaking();
  void StopSpeaking();
  void SoundLevels(int* microphone, int* camera) const;

  void SetDecodedQueue(bool on);
  bool DecodedQueue() const { return decodedQueue_.load(); }
  int DecodedCount();
  int WaitDecoded(int count, int timeoutMs);
  CRecvDataUnit* TakeDecoded();
  void RemoveDecoded(CRecvDataUnit* unit);

  VelmorDeviceInfo DeviceInfo() const;
  VelmorCameraStats Stats() const;
  std::string RecordingPath();
  std::string SnapshotPath();

 private:
  // Connection thread.
  void Run();
  bool Attempt(LinkClient& client);          // false: the attempt ends for good
  void Stream(LinkClient& client);           // until the link closes or stop
  void SendWanted(LinkClient& client);       // Start* messages for what is wanted
  void Report(int statusKind, int linkState, int channelState);
  bool WaitBackOff(int64_t ms);              // false when stopping; RetryNow ends it early
  std::shared_ptr<LinkClient> Client();

  // A local camera's connection thread (CameraLocal.cpp).
  void RunLocal();
  void StreamLocal(RtspSource& source);  // until the stream ends, stop or a switch
  bool StopRequested() const { return stopRequested_.load() || switchStream_.load(); }

  // Media handlers, connection thread only (CameraMedia.cpp).
  void OnVideo(LinkMessage&& message, int64_t receiptUs);  // takes the payload
  void OnAudio(const LinkMessage& message, int64_t receiptUs);
  // Sound as 8 kHz samples, from either transport: played while listened
  // to, and kept for a recording.
  void TakeSound(const MediaUnitPtr& unit, int64_t receiptUs);
  void OnStatus(const LinkMessage& message);
  void OnIoCtrl(const LinkMessage& message);
  // Every video unit goes to kVideoSinks, in order, through Dispatch: a sink
  // that fails (throws) is logged and the unit still goes to the sinks after it.
  struct UnitSink {
    const char* name;
    void (CameraObject::*take)(const MediaUnitPtr& unit);
  };
  static const UnitSink kVideoSinks[];
  // decode false: every sink but the decoder (a picture left out to catch up).
  void Dispatch(const MediaUnitPtr& unit, bool decode = true);
  void ToCacheAndRecorder(const MediaUnitPtr& unit);
  void ToFrameCallbacks(const MediaUnitPtr& unit);
  void ToDecoder(const MediaUnitPtr& unit);
  void DeliverPicture(const PicturePtr& picture);
  void TickFrameInfo(int64_t nowUs, bool sizeChanged);
  // media_ held; 0, or the errno that ended the recording (report it unlocked).
  int RestartRecordingLocked(const MediaUnitPtr& key);
  // The link or stream was lost: a running recording's file ends here (no
  // unit joins it any more), and the recording goes on in a new file from
  // the next key picture.
  void CutRecordingAtOutage();
  int StartRecordingLocked(const std::string& folder, const std::string& name, int width,
                           int height);  // media_ held
  // media_ held: a recorder for an opened writer, reporting to this object.
  std::unique_ptr<Recorder> MakeRecorderLocked(std::unique_ptr<RecordSink> writer);
  void OnRecordingFailed(uint64_t recording, int error);  // a recorder's thread
  // Posts 0x404; stopAudio when the failure itself ended the recording.
  void ReportRecordingFailed(int error, bool stopAudio);
  void NotifyRecord(int state);

  const VELMOR_HANDLE handle_;
  CameraCallbacks callbacks_;

  std::mutex attempt_;  // held through a whole Connect or StopAndDisconnect
  std::mutex control_;  // guards name_, client_, thread_ handling, stop_
  std::condition_variable wake_;
  std::string name_;
  const std::string uid_;
  const std::string password_;
  const std::unique_ptr<const LocalStreams> local_;  // null for a link camera
  std::atomic<bool> useSecond_{false};
  std::atomic<bool> switchStream_{false};   // the stream in use is to change
  std::atomic<bool> stopRequested_{false};  // stop_, readable without control_
  std::shared_ptr<LinkClient> client_;  // the link of the running attempt
  std::thread thread_;
  bool stop_ = false;
  bool retryNow_ = false;  // RetryNow: the next wait to retry ends at once
  std::atomic<bool> attemptOver_{false};  // Run() has returned; thread_ only waits to be joined

  std::atomic<int> linkState_{CONNECTION_STATE_NONE};
  std::atomic<int> channelState_{CHANNEL_STATE_NONE};
  std::atomic<bool> wantStream_{false};
  std::atomic<bool> showing_{false};
  std::atomic<bool> listening_{false};
  std::atomic<bool> speaking_{false};
  std::atomic<bool> decodedQueue_{false};
  int lastReportedLink_ = -1, lastReportedChannel_ = -1;  // connection thread

  std::atomic<int> battery_{0}, networkType_{0}, signal_{-100}, firmware_{0};
  LevelHolder micLevel_, playedLevel_;

  // Connection thread only.
  H264Decoder decoder_;
  int streamWidth_ = 0, streamHeight_ = 0;
  int64_t infoWindowStartUs_ = 0;
  int64_t windowFrames_ = 0, windowVideoBytes_ = 0, windowAudioBytes_ = 0;
  int lastFps_ = 0, lastVideoBps_ = 0, lastAudioBps_ = 0;

  std::mutex media_;  // guards everything below up to the counters
  GopCache gop_;
  std::unique_ptr<Recorder> recorder_;
  // Numbers each recording from start to stop (the files cut from it share it):
  // a failure is reported once per recording and never ends a newer one.
  uint64_t recordingNumber_ = 0;  // of recorder_
  uint64_t failureReported_ = 0;  // the last recording whose failure was reported
  std::string recordFolder_, recordPath_, snapshotPath_;
  int recordWidth_ = 0, recordHeight_ = 0;
  std::vector<uint8_t> recordParameterSets_;
  bool recordAwaitingKey_ = false;  // recorder_'s file ended at an outage; the next waits for a key
  PicturePtr lastPicture_;
  struct QueuedPicture {
    CRecvDataUnit unit{};
    PicturePtr picture;
  };
  std::deque<std::unique_ptr<QueuedPicture>> queue_;
  bool queueChanged_ = false;           // since the last WaitDecoded returned
  std::condition_variable queueEvent_;  // with media_: queue_ changed or was switched off
  std::map<CRecvDataUnit*, std::unique_ptr<QueuedPicture>> handedOut_;

  std::atomic<int64_t> framesReceived_{0}, picturesDecoded_{0}, decodeErrors_{0};
  std::atomic<int64_t> videoBytes_{0}, audioBytes_{0}, recordDropped_{0}, reconnects_{0};
  std::atomic<int64_t> bitstreamCopies_{0}, pictureCopies_{0};
  std::atomic<int64_t> decodeUs_{0};
  std::atomic<int64_t> skippedBehind_{0};  // units not decoded to catch up with a local stream
  bool skipToKey_ = false;                 // connection thread: catching up, until the next key picture

  // Every report of a recorder or the finisher passes here; the destructor closes it.
  const std::shared_ptr<CallGate> gate_ = std::make_shared<CallGate>();
  // Last member: its thread reports through gate_ until the destructor hands it over.
  std::unique_ptr<RecordingFinisher> finisher_ =
      std::make_unique<RecordingFinisher>([gate = gate_, this] { gate->Pass([this] { NotifyRecord(0); }); });
};

// Link server used by new connection attempts.
void SetLinkServer(const std::string& hostPort);
std::string LinkServer();

// The picture being handed to a picture callback on this thread, if any; lets
// the picture object keep it without a copy and answers the timing query.
const PicturePtr* DeliveringPicture();

}  // namespace videolib
