/*
 * Shares one speaker and one microphone among many callers, each known by an opaque key. The first
 * AddListener opens the playback device and the last RemoveListener closes it; AddSpeaker and
 * RemoveSpeaker do the same for capture. Play fills each caller's own queue, SDL's playback thread
 * drains and sums all queues, and SDL's capture thread hands every block to each sink. SDL's audio
 * subsystem starts with the first device and is shut once both are closed.
 */
#include "videolib/SoundDevices.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/Log.h"

namespace videolib {

namespace {
constexpr size_t kMaxQueuedSamples = 4000;  // half a second at 8 kHz

// Opens the default device of the chosen direction with no format changes allowed, so SDL converts
// to exactly this format; returns 0 on failure.
uint32_t OpenDevice(bool capture, SDL_AudioCallback callback, void* self) {
  SDL_AudioSpec want{};
  want.freq = 8000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 256;
  want.callback = callback;
  want.userdata = self;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
  if (id == 0) {
    WriteLog("videolib: cannot open the %s: %s", capture ? "microphone" : "speaker", SDL_GetError());
    return 0;
  }
  // Unpausing starts the callbacks, so one may run before this function returns.
  SDL_PauseAudioDevice(id, 0);
  return id;
}
}  // namespace

SoundDevices& SoundDevices::Instance() {
  static SoundDevices devices;
  return devices;
}

// Called with lock_ held; audioInit_ makes repeated calls a no-op.
bool SoundDevices::EnsureAudioInit() {
  if (audioInit_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    WriteLog("videolib: no sound system: %s", SDL_GetError());
    return false;
  }
  audioInit_ = true;
  return true;
}

// Shutting SDL's audio down when nothing plays lets a sound server that starts
// later be found by the next listener.
void SoundDevices::QuitAudioIfIdle() {
  if (audioInit_ && playback_ == 0 && capture_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
  }
}

bool SoundDevices::AddListener(const void* key) {
  std::unique_lock<std::mutex> guard(lock_);
  // A key already present keeps its queue and the open device.
  if (listeners_.count(key)) return true;
  if (playback_ == 0) {
    if (!EnsureAudioInit()) return false;
    guard.unlock();  // SDL may call back while opening
    const uint32_t id = OpenDevice(false, &PlaybackCallback, this);
    guard.lock();
    if (id == 0) {
      QuitAudioIfIdle();
      return false;
    }
    // Another caller may have opened the speaker while the lock was released; the first id stored
    // wins and this one is closed, unlocked again so a running callback can finish.
    if (playback_ == 0) playback_ = id;
    else { guard.unlock(); SDL_CloseAudioDevice(id); guard.lock(); }
  }
  listeners_[key];
  return true;
}

void SoundDevices::RemoveListener(const void* key) {
  uint32_t close = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Unknown keys, and removals that leave other listeners, change nothing.
    if (!listeners_.erase(key) || !listeners_.empty()) return;
    close = playback_;
    playback_ = 0;
  }
  // Closed outside the lock: SDL waits for a running callback, which takes the lock.
  if (close) SDL_CloseAudioDevice(close);
  // Relocked so the subsystem is shut only if the microphone is closed too.
  std::lock_guard<std::mutex> guard(lock_);
  QuitAudioIfIdle();
}

void SoundDevices::Play(const void* key, const int16_t* samples, size_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = listeners_.find(key);
  if (it == listeners_.end()) return;
  auto& queue = it->second;
  queue.insert(queue.end(), samples, samples + count);
  // Drops the oldest samples: 3900 queued plus 256 new is 4156, so the first 156 go.
  if (queue.size() > kMaxQueuedSamples)
    queue.erase(queue.begin(), queue.begin() + (queue.size() - kMaxQueuedSamples));
}

bool SoundDevices::AddSpeaker(const void* key, MicSink sink, bool* busy) {
  std::unique_lock<std::mutex> guard(lock_);
  if (busy) *busy = false;
  if (capture_ == 0) {
    if (!EnsureAudioInit()) return false;
    guard.unlock();
    const uint32_t id = OpenDevice(true, &CaptureCallback, this);
    // A listed device that will not open is taken (or broken); none listed is missing.
    const bool listed = id == 0 && SDL_GetNumAudioDevices(1) > 0;
    guard.lock();
    if (id == 0) {
      if (busy) *busy = listed;
      QuitAudioIfIdle();
      return false;
    }
    if (capture_ == 0) capture_ = id;
    else { guard.unlock(); SDL_CloseAudioDevice(id); guard.lock(); }
  }
  speakers_[key] = std::move(sink);
  return true;
}

void SoundDevices::RemoveSpeaker(const void* key) {
  uint32_t close = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!speakers_.erase(key) || !speakers_.empty()) return;
    close = capture_;
    capture_ = 0;
  }
  if (close) SDL_CloseAudioDevice(close);
  std::lock_guard<std::mutex> guard(lock_);
  QuitAudioIfIdle();
}

void SoundDevices::PlaybackCallback(void* self, uint8_t* stream, int len) {
  auto* devices = static_cast<SoundDevices*>(self);
  const size_t count = size_t(len) / 2;
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  // Summed in 32 bits so loud queues do not wrap; len counts bytes, so 512 bytes are 256 samples,
  // and a queue shorter than that adds silence for the rest.
  std::vector<int32_t> mix(count, 0);
  {
    std::lock_guard<std::mutex> guard(devices->lock_);
    for (auto& [key, queue] : devices->listeners_) {
      const size_t n = std::min(count, queue.size());
      for (size_t i = 0; i < n; ++i) mix[i] += queue[i];
      queue.erase(queue.begin(), queue.begin() + n);
    }
  }
  // Two listeners at 20000 each sum to 40000, which clamps to 32767.
  for (size_t i = 0; i < count; ++i) out[i] = int16_t(std::clamp(mix[i], -32768, 32767));
}

void SoundDevices::CaptureCallback(void* self, uint8_t* stream, int len) {
  auto* devices = static_cast<SoundDevices*>(self);
  const auto* samples = reinterpret_cast<const int16_t*>(stream);
  std::lock_guard<std::mutex> guard(devices->lock_);
  // Sinks run with lock_ held, so a sink that calls back into this class deadlocks on the
  // non-recursive mutex.
  for (auto& [key, sink] : devices->speakers_) sink(samples, size_t(len) / 2);
}

}  // namespace videolib
