/*
 * Keeps a play/stop flag and a start time read from the unscaled clock. Play and Stop act on their
 * own effect first, then reach the children through a shared helper.
 */
#include "engine/graphics/ParticleEffect.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Skips `self`, which its caller has already handled, and passes false so that no child walks its
// own subtree again.
void ForSelfAndChildren(ParticleEffect& self, bool withChildren, void (*fn)(ParticleEffect&, bool)) {
  if (!withChildren) return;
  std::vector<ParticleEffect*> all;
  self.gameObject().GetComponentsInChildren(all, true);
  for (ParticleEffect* p : all) {
    if (p != &self) fn(*p, false);
  }
}
}  // namespace

void ParticleEffect::Play(bool withChildren) {
  _playing = true;
  ++_playCount;
  _startedAt = time().unscaledTime();
  ForSelfAndChildren(*this, withChildren, [](ParticleEffect& p, bool) { p.Play(false); });
}

void ParticleEffect::Stop(bool withChildren) {
  _playing = false;
  ForSelfAndChildren(*this, withChildren, [](ParticleEffect& p, bool) { p.Stop(false); });
}

// A one-shot effect ends by the clock alone; `_playing` stays set until Stop.
bool ParticleEffect::isPlaying() const {
  if (!_playing) return false;
  return looping || time().unscaledTime() - _startedAt < duration;
}

}  // namespace engine
