#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "render/Audio.h"

namespace render {

/// Plays the game's sound requests (engine::AudioSource::Requests()) through Audio. One-shots
/// just play; a source's loop is a single voice that follows its pitch and volume, next to any
/// one-shots, until the source stops (which also cuts its latest one-shot) or the scene it lived
/// in is unloaded.
class AudioBridge {
 public:
  /// Plays into `audio`, which must outlive the bridge.
  explicit AudioBridge(Audio& audio) : _audio(audio) {}
  /// Stops the loops it started.
  ~AudioBridge();
  AudioBridge(const AudioBridge&) = delete;
  AudioBridge& operator=(const AudioBridge&) = delete;

  /// Empties the request queue into the audio output. `sceneLoad` is the engine's load count:
  /// when it changes, the loops of the previous scene are stopped first.
  void Pump(int sceneLoad = 0);
  /// Stops every voice this bridge started.
  void StopAll();
  /// The gain over every sound, 0..1 (clamped): the player's volume, 0 with the sound off.
  void SetMasterVolume(float volume);
  [[nodiscard]] float masterVolume() const { return _masterVolume; }

  /// The voice playing for `sourceId`: its loop, else its latest one-shot, else 0.
  [[nodiscard]] Audio::VoiceId VoiceOf(int sourceId) const;
  /// How many looping voices are held.
  [[nodiscard]] std::size_t loopCount() const;

 private:
  struct Voices {
    Audio::VoiceId loop = 0;
    std::string loopClip;
    Audio::VoiceId shot = 0;
  };
  Audio& _audio;
  std::unordered_map<int, Voices> _voices;  // by AudioSource instance id
  int _sceneLoad = 0;
  float _masterVolume = 1.0f;
};

}  // namespace render
