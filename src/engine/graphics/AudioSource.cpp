#include "engine/graphics/AudioSource.h"

namespace engine {
namespace {
// Without an audio output nobody drains the queue: it keeps the latest requests only. The
// oldest go a batch at a time, so a request costs the same however long nobody listens.
constexpr std::size_t kMaxQueued = 256;

std::vector<AudioSource::Request>& Queue() {
  static std::vector<AudioSource::Request> requests;
  return requests;
}

void KeepLatest(std::vector<AudioSource::Request>& q) {
  if (q.size() > kMaxQueued) q.erase(q.begin(), q.end() - static_cast<std::ptrdiff_t>(kMaxQueued));
}

void Push(AudioSource::Request r) {
  auto& q = Queue();
  if (q.size() >= 2 * kMaxQueued) KeepLatest(q);
  q.push_back(std::move(r));
}
}  // namespace

std::vector<AudioSource::Request>& AudioSource::Requests() {
  auto& q = Queue();
  KeepLatest(q);
  return q;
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
