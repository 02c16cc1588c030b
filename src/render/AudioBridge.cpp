#include "render/AudioBridge.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/AudioSource.h"

namespace render {

AudioBridge::~AudioBridge() {
  for (const auto& [source, v] : _voices) _audio.Stop(v.loop);
}

void AudioBridge::Pump(int sceneLoad) {
  _audio.Mix();  // what finished since the last frame is free again
  if (sceneLoad != _sceneLoad) {
    // Sources of an unloaded scene can never ask their loops to stop any more.
    for (const auto& [source, v] : _voices) _audio.Stop(v.loop);
    _voices.clear();
    _sceneLoad = sceneLoad;
  }
  std::vector<engine::AudioSource::Request>& queue = engine::AudioSource::Requests();
  for (const engine::AudioSource::Request& r : queue) {
    if (r.stop) {
      if (auto it = _voices.find(r.sourceId); it != _voices.end()) {
        _audio.Stop(it->second.loop);
        _audio.Stop(it->second.shot);
        _voices.erase(it);
      }
      continue;
    }
    Voices& v = _voices[r.sourceId];
    if (!r.loop) {
      if (const Audio::VoiceId id = _audio.Play(r.clip, r.pitch, r.volume, false)) v.shot = id;
      continue;
    }
    if (v.loop && v.loopClip == r.clip && _audio.IsPlaying(v.loop)) {
      _audio.SetVoice(v.loop, r.pitch, r.volume);  // already humming: follow the new pitch
      continue;
    }
    _audio.Stop(v.loop);  // a source has one loop at a time
    v.loop = _audio.Play(r.clip, r.pitch, r.volume, true);
    v.loopClip = v.loop ? r.clip : std::string();
  }
  queue.clear();
  // Finished one-shots need no bookkeeping.
  for (auto it = _voices.begin(); it != _voices.end();) {
    Voices& v = it->second;
    if (v.shot && !_audio.IsPlaying(v.shot)) v.shot = 0;
    if (v.loop && !_audio.IsPlaying(v.loop)) v.loop = 0;
    it = (v.loop || v.shot) ? std::next(it) : _voices.erase(it);
  }
}

void AudioBridge::StopAll() {
  for (const auto& [source, v] : _voices) {
    _audio.Stop(v.loop);
    _audio.Stop(v.shot);
  }
  _voices.clear();
}

void AudioBridge::SetMasterVolume(float volume) {
  _masterVolume = std::clamp(volume, 0.0f, 1.0f);
  _audio.SetMasterVolume(_masterVolume);
}

Audio::VoiceId AudioBridge::VoiceOf(int sourceId) const {
  const auto it = _voices.find(sourceId);
  if (it == _voices.end()) return 0;
  return it->second.loop ? it->second.loop : it->second.shot;
}

std::size_t AudioBridge::loopCount() const {
  std::size_t n = 0;
  for (const auto& [source, v] : _voices) n += v.loop ? 1 : 0;
  return n;
}

}  // namespace render
