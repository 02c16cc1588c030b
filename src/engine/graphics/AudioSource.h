#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

/// A sound emitter with pitch and looping. The game plays named clips; the window layer's
/// audio output drains `AudioSource::Requests()` each frame. Sources remember what they played
/// so tests (and the headless game) can see it without a sound device.
class AudioSource : public Component {
 public:
  std::string clip;  ///< Clip played by Play().
  float pitch = 1.0f;
  float volume = 1.0f;
  bool loop = false;

  void Play();
  void PlayOneShot(const std::string& oneShotClip);
  void Stop();
  [[nodiscard]] bool isPlaying() const { return _playing; }
  [[nodiscard]] int playCount() const { return _playCount; }
  [[nodiscard]] const std::string& lastClip() const { return _lastClip; }

  struct Request {
    std::string clip;
    float pitch;
    float volume;
    bool loop;
    bool stop;
    int sourceId;
  };
  /// Sound requests since the last Drain, the latest 256 when nobody drains them (one queue per
  /// process; main thread only).
  static std::vector<Request>& Requests();

 private:
  bool _playing = false;
  int _playCount = 0;
  std::string _lastClip;
};

}  // namespace engine
