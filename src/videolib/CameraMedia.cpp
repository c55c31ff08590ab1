// The media half of CameraObject: what the connection thread does with each
// received message, and the snapshot, recording and decoded-queue operations
// that other threads call.
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>

#include "link/G711.h"
#include "link/LinkClient.h"
#include "link/LinkFrameDecoder.h"
#include "link/LinkMessages.h"
#include "util/Log.h"
#include "videolib/AnnexB.h"
#include "videolib/CameraObject.h"
#include "videolib/Clock.h"
#include "videolib/FileNames.h"
#include "videolib/JpegWriter.h"
#include "videolib/LibraryLog.h"
#include "videolib/Mp4Writer.h"
#include "videolib/PictureSlot.h"
#include "videolib/SoundDevices.h"
#include "videolib/ThreadMessages.h"

namespace videolib {

namespace {
thread_local const PicturePtr* tDelivering = nullptr;
constexpr size_t kMaxQueuedPictures = 8;
// A recording does not start into a file system with less room than this:
// it would fail within seconds (and all-day recording would keep trying).
constexpr uint64_t kMinFreeBytes = 8u << 20;

// Free bytes for this process in the folder's file system; max when unknown.
uint64_t FreeBytes(const std::string& folder) {
  struct statvfs fs;
  if (::statvfs(folder.c_str(), &fs) != 0) return UINT64_MAX;
  return uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
}
}  // namespace

const PicturePtr* DeliveringPicture() { return tDelivering; }

// The sinks of a video unit, in the order they get it.  The GOP cache and the
// recorder take it under one lock: a recording starts from the cache, so a
// unit is in both or neither.  The decoder's picture goes on to the newest
// picture, the decoded queue and the picture callback (DeliverPicture).
const CameraObject::UnitSink CameraObject::kVideoSinks[] = {
    {"GOP cache and recorder", &CameraObject::ToCacheAndRecorder},
    {"frame callbacks", &CameraObject::ToFrameCallbacks},
    {"decoder", &CameraObject::ToDecoder},
};

void CameraObject::Dispatch(const MediaUnitPtr& unit, bool decode) {
  for (const UnitSink& sink : kVideoSinks) {
    if (!decode && sink.take == &CameraObject::ToDecoder) continue;
    try {
      (this->*sink.take)(unit);
    } catch (const std::exception& e) {
      LibraryLog(uid_, std::string(sink.name) + " failed", "videolib: camera %s: the %s failed: %s",
                 uid_.c_str(), sink.name, e.what());
    }
  }
}

void CameraObject::OnVideo(LinkMessage&& message, int64_t receiptUs) {
  LinkVideoFrameView view;
  std::string why;
  if (!ParseVideoFrame(message, &view, &why)) {
    LibraryLog(uid_, why, "videolib: camera %s sent a bad video frame: %s", uid_.c_str(), why.c_str());
    return;
  }
  framesReceived_.fetch_add(1);
  videoBytes_.fetch_add(int64_t(view.size));
  ++windowFrames_;
  windowVideoBytes_ += int64_t(view.size);

  auto unit = std::make_shared<MediaUnit>();
  unit->kind = MediaUnit::Video;
  unit->keyFrame = view.keyFrame && HasIdr(view.data, view.size);
  unit->captureTimeUs = int64_t(view.captureTimeUs);
  unit->receiptTimeUs = receiptUs;
  unit->copies = message.copies;
  // The payload itself becomes the unit (no copy), padded in its spare capacity.
  unit->offset = size_t(view.data - message.payload.data());
  unit->bytes = std::move(message.payload);
  unit->padding = LinkFrameDecoder::kPayloadSpare;
  unit->bytes.resize(unit->bytes.size() + unit->padding);
  Dispatch(unit);
}

void CameraObject::ToCacheAndRecorder(const MediaUnitPtr& unit) {
  int recordError = 0;
  {
    std::lock_guard<std::mutex> guard(media_);
    gop_.Add(unit);
    if (recorder_ && recordAwaitingKey_) {
      // After an outage the next file starts at a key picture that can open it.
      if (unit->keyFrame && !ParameterSets(unit->codec, unit->Data(), unit->Size()).empty()) {
        recordAwaitingKey_ = false;
        recordError = RestartRecordingLocked(unit);
      }
    } else if (recorder_) {
      if (unit->keyFrame && !recordParameterSets_.empty() &&
          ParameterSets(unit->codec, unit->Data(), unit->Size()) != recordParameterSets_)
        recordError = RestartRecordingLocked(unit);  // the stream changed size: a new file
      else
        recorder_->Push(unit);
    }
  }
  // The writer has logged the file and the reason; the failure is reported, not logged again.
  if (recordError) ReportRecordingFailed(recordError, true);
}

void CameraObject::ToFrameCallbacks(const MediaUnitPtr& unit) {
  std::lock_guard<std::mutex> guard(callbacks_.lock);
  if (callbacks_.videoFrame.fn)
    callbacks_.videoFrame.fn(handle_, unit->Data(), int(unit->Size()), unit->keyFrame,
                             unit->captureTimeUs, callbacks_.videoFrame.user);
  if (callbacks_.timeLine.fn)
    callbacks_.timeLine.fn(handle_, unit->captureTimeUs, callbacks_.timeLine.user);
}

void CameraObject::ToDecoder(const MediaUnitPtr& unit) {
  const int64_t errorsBefore = decoder_.Errors();
  const int64_t bitstreamBefore = decoder_.BitstreamCopies();
  const int64_t planesBefore = decoder_.PlaneCopies();
  const int64_t decodeStartUs = MonotonicUs();
  PicturePtr picture = decoder_.Decode(unit);
  decodeUs_.fetch_add(MonotonicUs() - decodeStartUs);
  bitstreamCopies_.fetch_add(unit->copies + (decoder_.BitstreamCopies() - bitstreamBefore));
  pictureCopies_.fetch_add(decoder_.PlaneCopies() - planesBefore);
  // Counted, not logged: a damaged stream recovers at its next key frame.
  if (decoder_.Errors() != errorsBefore) decodeErrors_.fetch_add(1);
  if (!picture) return;
  picturesDecoded_.fetch_add(1);
  const bool sizeChanged = picture->width != streamWidth_ || picture->height != streamHeight_;
  streamWidth_ = picture->width;
  streamHeight_ = picture->height;
  if (sizeChanged) TickFrameInfo(MonotonicUs(), true);
  DeliverPicture(picture);
}

void CameraObject::DeliverPicture(const PicturePtr& picture) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(media_);
    lastPicture_ = picture;
    if (decodedQueue_) {
      if (queue_.size() >= kMaxQueuedPictures) queue_.pop_front();
      auto queued = std::make_unique<QueuedPicture>();
      queued->picture = picture;
      queued->unit.width = picture->width;
      queued->unit.height = picture->height;
      queued->unit.pixels = picture->data.data();
      queued->unit.size = int(picture->Bytes());
      queued->unit.captureTimeUs = picture->captureTimeUs;
      queued->unit.receiptTimeUs = picture->receiptTimeUs;
      queue_.push_back(std::move(queued));
      queueChanged_ = wake = true;
    }
  }
  if (wake) queueEvent_.notify_all();
  if (!showing_) return;
  std::lock_guard<std::mutex> guard(callbacks_.lock);
  if (callbacks_.pictureSlot) callbacks_.pictureSlot->Push(picture);
  if (!callbacks_.picture.fn) return;
  tDelivering = &picture;
  callbacks_.picture.fn(handle_, picture->data.data(), picture->width, picture->height,
                        callbacks_.picture.user);
  tDelivering = nullptr;
}

void CameraObject::TickFrameInfo(int64_t nowUs, bool sizeChanged) {
  const int64_t elapsed = nowUs - infoWindowStartUs_;
  if (elapsed >= 1000000) {
    lastFps_ = int((windowFrames_ * 1000000 + elapsed / 2) / elapsed);
    lastVideoBps_ = int(windowVideoBytes_ * 8 * 1000000 / elapsed);
    lastAudioBps_ = int(windowAudioBytes_ * 8 * 1000000 / elapsed);
    windowFrames_ = windowVideoBytes_ = windowAudioBytes_ = 0;
    infoWindowStartUs_ = nowUs;
  } else if (!sizeChanged) {
    return;
  }
  if (streamWidth_ == 0) return;
  std::lock_guard<std::mutex> guard(callbacks_.lock);
  if (callbacks_.frameInfo.fn)
    callbacks_.frameInfo.fn(handle_, streamWidth_, streamHeight_, lastFps_, lastVideoBps_,
                            lastAudioBps_, 0, 0, 0, callbacks_.frameInfo.user);
}

void CameraObject::OnAudio(const LinkMessage& message, int64_t receiptUs) {
  LinkAudioFrameView view;
  std::string why;
  if (!ParseAudioFrame(message, &view, &why)) {
    LibraryLog(uid_, why, "videolib: camera %s sent a bad audio frame: %s", uid_.c_str(), why.c_str());
    return;
  }
  audioBytes_.fetch_add(int64_t(view.size));
  windowAudioBytes_ += int64_t(view.size);
  auto unit = std::make_shared<MediaUnit>();
  unit->kind = MediaUnit::Audio;
  unit->captureTimeUs = int64_t(view.captureTimeUs);
  unit->receiptTimeUs = receiptUs;
  unit->samples.resize(view.size);
  for (size_t i = 0; i < view.size; ++i)
    unit->samples[i] = view.codec == LinkAudioCodec::G711A ? G711DecodeA(view.data[i])
                                                            : G711DecodeMu(view.data[i]);
  TakeSound(unit, receiptUs);
  std::lock_guard<std::mutex> guard(callbacks_.lock);
  if (callbacks_.audioFrame.fn)
    callbacks_.audioFrame.fn(handle_, view.data, int(view.size), callbacks_.audioFrame.user);
  if (callbacks_.audioSample.fn) callbacks_.audioSample.fn(handle_, callbacks_.audioSample.user);
}

void CameraObject::TakeSound(const MediaUnitPtr& unit, int64_t receiptUs) {
  // Half duplex: while we speak to the camera its sound is not played, or the
  // speaker would reach the microphone and the camera would hear itself.
  if (listening_ && !speaking_) {
    SoundDevices::Instance().Play(this, unit->samples.data(), unit->samples.size());
    playedLevel_.Set(SoundLevel(unit->samples.data(), unit->samples.size()), receiptUs / 1000);
  }
  std::lock_guard<std::mutex> guard(media_);
  gop_.Add(unit);
  if (recorder_ && !recordAwaitingKey_) recorder_->Push(unit);
}

void CameraObject::OnStatus(const LinkMessage& message) {
  LinkStatus status;
  std::string why;
  if (!ParseStatus(message, &status, &why)) {
    LibraryLog(uid_, why, "videolib: camera %s sent a bad status: %s", uid_.c_str(), why.c_str());
    return;
  }
  battery_ = status.battery;
  networkType_ = status.networkType;
  signal_ = status.signal;
  firmware_ = int(status.firmware);
}

void CameraObject::OnIoCtrl(const LinkMessage& message) {
  LinkIoCtrlView view;
  std::string why;
  if (!ParseIoCtrl(message, &view, &why)) {
    LibraryLog(uid_, why, "videolib: camera %s sent a bad IOCtrl: %s", uid_.c_str(), why.c_str());
    return;
  }
  std::lock_guard<std::mutex> guard(callbacks_.lock);
  if (callbacks_.ioctrl.fn)
    callbacks_.ioctrl.fn(handle_, view.type, view.data, int(view.size), callbacks_.ioctrl.user);
}

int CameraObject::Snapshot(const std::string& folder) {
  PicturePtr picture;
  std::string name;
  {
    std::lock_guard<std::mutex> guard(control_);
    name = name_;
  }
  {
    std::lock_guard<std::mutex> guard(media_);
    picture = lastPicture_;
  }
  if (!picture || !FolderWritable(folder)) return 0;
  const std::string path = TimedFilePath(folder, name, std::time(nullptr), ".jpg");
  if (!WriteJpeg(*picture, path)) return 0;
  std::lock_guard<std::mutex> guard(media_);
  snapshotPath_ = path;
  return 1;
}

int CameraObject::StartRecording(const std::string& folder, int width, int height) {
  std::string name;
  {
    std::lock_guard<std::mutex> guard(control_);
    name = name_;
  }
  if (!FolderWritable(folder)) {
    WriteLog("videolib: recording refused: folder %s is not writable", folder.c_str());
    return RECORD_REFUSED;
  }
  if (const uint64_t free = FreeBytes(folder); free < kMinFreeBytes) {
    WriteLog("videolib: recording not started: only %llu KiB free in %s",
             (unsigned long long)(free / 1024), folder.c_str());
    return RECORD_FAILED;
  }
  {
    std::lock_guard<std::mutex> guard(media_);
    const int result = StartRecordingLocked(folder, name, width, height);
    if (result != RECORD_STARTED) return result;
  }
  if (!listening_)
    if (auto client = Client()) client->Send(LinkMsgType::StartAudio);
  NotifyRecord(1);
  return RECORD_STARTED;
}

std::unique_ptr<Recorder> CameraObject::MakeRecorderLocked(std::unique_ptr<RecordSink> writer) {
  RecorderEvents events;
  events.failed = [this, gate = gate_, recording = recordingNumber_](int error) {
    gate->Pass([&] { OnRecordingFailed(recording, error); });
  };
  events.finished = [this, gate = gate_](int64_t dropped) {
    gate->Pass([&] { recordDropped_.fetch_add(dropped); });
  };
  return std::make_unique<Recorder>(WrapRecordSink(std::move(writer)), Recorder::kDefaultMaxBytes,
                                    std::move(events));
}

int CameraObject::StartRecordingLocked(const std::string& folder, const std::string& name,
                                       int width, int height) {
  if (recorder_) return RECORD_REFUSED;
  const auto& units = gop_.Units();
  if (units.empty() || !lastPicture_) return RECORD_REFUSED;  // no picture yet
  auto writer = std::make_unique<Mp4Writer>();
  const int w = lastPicture_->width > 0 ? lastPicture_->width : width;
  const int h = lastPicture_->height > 0 ? lastPicture_->height : height;
  const std::string path = TimedFilePath(folder, name, std::time(nullptr), ".mp4");
  if (!writer->Open(path, *units.front(), w, h)) return RECORD_FAILED;
  recordParameterSets_ = ParameterSets(units.front()->codec, units.front()->Data(), units.front()->Size());
  recordAwaitingKey_ = false;
  ++recordingNumber_;
  recorder_ = MakeRecorderLocked(std::move(writer));
  finisher_->Start();
  for (size_t i = 1; i < units.size(); ++i) recorder_->Push(units[i]);
  recordFolder_ = folder;
  recordPath_ = path;
  recordWidth_ = width;
  recordHeight_ = height;
  return RECORD_STARTED;
}

int CameraObject::RestartRecordingLocked(const MediaUnitPtr& key) {
  std::unique_ptr<Recorder> old = std::move(recorder_);
  auto writer = std::make_unique<Mp4Writer>();
  std::string name;
  {
    std::lock_guard<std::mutex> guard(control_);
    name = name_;
  }
  const std::string path = TimedFilePath(recordFolder_, name, std::time(nullptr), ".mp4");
  const int w = lastPicture_ ? lastPicture_->width : recordWidth_;
  const int h = lastPicture_ ? lastPicture_->height : recordHeight_;
  if (!writer->Open(path, *key, w, h)) {
    // The recording cannot go on: it ends as if the disk had failed.
    failureReported_ = recordingNumber_;
    finisher_->Add(std::move(old), true);
    return writer->ErrorCode() ? writer->ErrorCode() : EIO;
  }
  finisher_->Add(std::move(old), false);  // one recording goes on in the new file
  recordParameterSets_ = ParameterSets(key->codec, key->Data(), key->Size());
  recorder_ = MakeRecorderLocked(std::move(writer));
  recordPath_ = path;
  return 0;
}

void CameraObject::CutRecordingAtOutage() {
  std::lock_guard<std::mutex> guard(media_);
  // What came before the outage starts no file after it.
  gop_.Clear();
  // Nothing more goes into the file: it is finished when the next one starts
  // or the recording stops, and a failure of its last write is reported then
  // as for any other file.
  if (recorder_) recordAwaitingKey_ = true;
}

void CameraObject::StopRecording() {
  {
    std::lock_guard<std::mutex> guard(media_);
    if (!recorder_) return;
    recordAwaitingKey_ = false;
    finisher_->Add(std::move(recorder_), true);
  }
  if (!listening_)
    if (auto client = Client()) client->Send(LinkMsgType::StopAudio);
}

void CameraObject::OnRecordingFailed(uint64_t recording, int error) {
  bool endedHere = false;
  {
    std::lock_guard<std::mutex> guard(media_);
    if (failureReported_ == recording) return;  // one report per recording
    if (recorder_ && recording == recordingNumber_) {
      // Its current file failed, or one cut from it failed while being
      // finished: either way the recording ends here.
      finisher_->Add(std::move(recorder_), true);
      endedHere = true;
    } else if (recorder_) {
      return;  // a newer recording runs and is what the caller shows; the writer has logged the file
    }
    // Else the recording was stopped and failed in its final flush: its last
    // seconds are lost, and that is reported like any other write error.
    failureReported_ = recording;
  }
  ReportRecordingFailed(error, endedHere);  // the writer has logged the file and the reason
}

void CameraObject::ReportRecordingFailed(int error, bool stopAudio) {
  if (stopAudio && !listening_)
    if (auto client = Client()) client->Send(LinkMsgType::StopAudio);
  std::lock_guard<std::mutex> guard(callbacks_.lock);
  PostThreadMessageTo(callbacks_.extraThread, VELMOR_MSG_RECORD_FAILED, nullptr,
                     uintptr_t(error));
}

void CameraObject::NotifyRecord(int state) {
  std::lock_guard<std::mutex> guard(callbacks_.lock);
  if (callbacks_.recordVideo.fn) callbacks_.recordVideo.fn(handle_, state, callbacks_.recordVideo.user);
}

void CameraObject::SetDecodedQueue(bool on) {
  decodedQueue_ = on;
  if (on) return;
  {
    std::lock_guard<std::mutex> guard(media_);
    queue_.clear();
  }
  queueEvent_.notify_all();
}

int CameraObject::WaitDecoded(int count, int timeoutMs) {
  std::unique_lock<std::mutex> guard(media_);
  queueEvent_.wait_for(guard, std::chrono::milliseconds(std::clamp(timeoutMs, 0, 1000)), [&] {
    return !decodedQueue_ || (queueChanged_ && int(queue_.size()) >= count);
  });
  queueChanged_ = false;
  return int(queue_.size());
}

int CameraObject::DecodedCount() {
  std::lock_guard<std::mutex> guard(media_);
  return int(queue_.size());
}

CRecvDataUnit* CameraObject::TakeDecoded() {
  std::lock_guard<std::mutex> guard(media_);
  if (queue_.empty()) return nullptr;
  std::unique_ptr<QueuedPicture> queued = std::move(queue_.front());
  queue_.pop_front();
  queueChanged_ = true;
  queueEvent_.notify_all();
  CRecvDataUnit* unit = &queued->unit;
  handedOut_[unit] = std::move(queued);
  return unit;
}

void CameraObject::RemoveDecoded(CRecvDataUnit* unit) {
  std::lock_guard<std::mutex> guard(media_);
  handedOut_.erase(unit);
}

std::string CameraObject::RecordingPath() {
  std::lock_guard<std::mutex> guard(media_);
  return recordPath_;
}

std::string CameraObject::SnapshotPath() {
  std::lock_guard<std::mutex> guard(media_);
  return snapshotPath_;
}

}  // namespace videolib
