/*
 * Turns play and stop calls into requests on one shared queue, copying the settings of that
 * moment, so later changes do not affect them. When the queue is full the oldest request is
 * dropped.
 */
#include "engine/graphics/AudioSource.h"

namespace engine {
namespace {
// Without an audio output nobody drains the queue: keep it bounded.
constexpr std::size_t kMaxQueued = 256;
void Push(AudioSource::Request r) {
  auto& q = AudioSource::Requests();
  if (q.size() >= kMaxQueued) q.erase(q.begin());
  q.push_back(std::move(r));
}
}  // namespace

std::vector<AudioSource::Request>& AudioSource::Requests() {
  static std::vector<Request> requests;
  return requests;
}

void AudioSource::Play() {
  // No signal comes back when a clip ends, so only a looping one counts as playing.
  _playing = loop;
  ++_playCount;
  _lastClip = clip;
  Push({clip, pitch, volume, loop, false, GetInstanceID()});
}

void AudioSource::PlayOneShot(const std::string& oneShotClip) {
  ++_playCount;
  _lastClip = oneShotClip;
  Push({oneShotClip, pitch, volume, false, false, GetInstanceID()});
}

void AudioSource::Stop() {
  _playing = false;
  Push({clip, pitch, volume, loop, true, GetInstanceID()});
}

}  // namespace engine
