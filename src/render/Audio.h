#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render {

/// How the sound output starts.
struct AudioOptions {
  bool enabled = true;     ///< False keeps every call a silent no-op (tests, muted builds).
  std::string device;      ///< OpenAL device name; empty picks the system default.
  int voices = 24;         ///< Sounds that can play at once; the oldest one-shot is cut beyond that.
  int sampleRate = 44100;  ///< Rate the clips are synthesised at, Hz.
};

/// Sound effects through OpenAL Soft. All clips are synthesised from oscillators and noise, so
/// the game ships no audio files: one at a time by SynthesizeNext once the game shows its first
/// frames (making them all held a phone's start-up back by a third of a second), and any clip
/// played before its turn as it is played. Without an output device (CI, servers) it stays
/// disabled and every call is a harmless no-op.
class Audio {
 public:
  /// Handle of one playing sound; 0 means "nothing is playing".
  using VoiceId = std::uint32_t;

  explicit Audio(const AudioOptions& options = {});
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// True when a device opened.
  [[nodiscard]] bool enabled() const { return _device != nullptr; }
  /// Synthesises the next clip not made yet; false when every clip is made (or sound is off).
  bool SynthesizeNext();

  /// Starts `clip` (one of ClipNames()); `pitch` is a speed factor clamped to 0.25..4, `volume`
  /// a gain clamped to 0..4. Returns 0 when disabled or the clip is unknown.
  VoiceId Play(std::string_view clip, float pitch = 1.0f, float volume = 1.0f, bool loop = false);
  /// Stops the voice; unknown or finished voices are ignored.
  void Stop(VoiceId voice);
  /// Stops every voice.
  void StopAll();
  /// Changes a playing voice's pitch and volume (same ranges as Play), e.g. the spin whoosh
  /// following the spin speed.
  void SetVoice(VoiceId voice, float pitch, float volume);
  /// True while the voice is playing (or held by SetPaused).
  [[nodiscard]] bool IsPlaying(VoiceId voice) const;
  /// Holds every playing voice (app sent to the background) or lets them go on.
  void SetPaused(bool paused);
  /// Moves the sounds on once a frame: finished voices stop and free their source. Only the web
  /// needs it (OpenAL Soft mixes on a thread of its own).
  void Mix();
  /// Overall gain, 0..1 (clamped).
  void SetMasterVolume(float volume);

  /// Names of the built-in clips: "hit", "grunt", "death", "levelup", "spin" (made to loop),
  /// "break", "coin".
  static const std::vector<std::string>& ClipNames();
  /// The clip's samples, mono, -1..1, at `sampleRate` Hz; empty for an unknown name. The same
  /// name always gives the same samples.
  static std::vector<float> SynthesizeClip(std::string_view name, int sampleRate);

 private:
  struct Voice {
    std::uint32_t source = 0;
    VoiceId id = 0;
    std::uint64_t startedAt = 0;
    bool loop = false;
    bool heldByPause = false;
  };
  Voice* Find(VoiceId voice);
  [[nodiscard]] const Voice* Find(VoiceId voice) const;
  // The clip's OpenAL buffer, 0 when not made yet.
  [[nodiscard]] std::uint32_t FindBuffer(std::string_view clip) const;
  // Synthesises a clip into a buffer of its own; 0 for an unknown name.
  std::uint32_t Make(std::string_view clip);

  void* _device = nullptr;
  void* _context = nullptr;
  std::vector<std::pair<std::string, std::uint32_t>> _buffers;
  std::vector<Voice> _voices;
  VoiceId _nextId = 1;
  std::uint64_t _plays = 0;
  int _sampleRate = 44100;
  bool _paused = false;
};

}  // namespace render
