#pragma once
// The process's one speaker and one microphone, shared by every camera.
// Opening a device per camera would make cameras fight over it (the second
// open fails or steals it), so the first listener opens the speaker and the
// last one closes it; listeners' sound is mixed.  The same for the microphone:
// its samples are handed to every camera that speaks.  All 8 kHz mono 16-bit.
// Any thread; lock_ guards the tables and is also taken by SDL's callbacks.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace videolib {

class SoundDevices {
 public:
  using MicSink = std::function<void(const int16_t* samples, size_t count)>;

  static SoundDevices& Instance();

  // False when the speaker cannot be opened (no device, no sound server).
  bool AddListener(const void* key);
  void RemoveListener(const void* key);
  // Queues a camera's sound for playing; at most half a second is kept per camera.
  void Play(const void* key, const int16_t* samples, size_t count);

  // False when the microphone cannot be opened; then *busy tells whether
  // one exists (taken by another program, or failing) or none was found.
  // The sink is called on SDL's thread and must not block.
  bool AddSpeaker(const void* key, MicSink sink, bool* busy = nullptr);
  void RemoveSpeaker(const void* key);

 private:
  SoundDevices() = default;
  bool EnsureAudioInit();
  void QuitAudioIfIdle();
  static void PlaybackCallback(void* self, uint8_t* stream, int len);
  static void CaptureCallback(void* self, uint8_t* stream, int len);

  std::mutex lock_;
  std::map<const void*, std::deque<int16_t>> listeners_;  // protected by lock_
  std::map<const void*, MicSink> speakers_;               // protected by lock_
  uint32_t playback_ = 0;  // SDL device ids; protected by lock_
  uint32_t capture_ = 0;
  bool audioInit_ = false;
};

}  // namespace videolib
