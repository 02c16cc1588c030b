#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace engine {
namespace {

// Rough size of a busy scene; storage grows past it on its own if needed.
constexpr std::size_t kInitialCapacity = 128;

// Offsets along a shake or punch: one per slice of `duration`, the last always zero.
std::vector<glm::vec3> MakeSlices(float duration, int vibrato) {
  const int count = std::max(2, static_cast<int>(static_cast<float>(vibrato) * std::max(duration, 0.0f)));
  return std::vector<glm::vec3>(static_cast<std::size_t>(count), glm::vec3(0.0f));
}

}  // namespace

TweenManager::TweenManager(std::uint64_t seed) : _random(seed) {
  _tweens.reserve(kInitialCapacity);
  _dead.reserve(kInitialCapacity);
}

TweenManager::~TweenManager() {
  // A handle may still hold a tween for a moment: it must not reach back into a dead manager.
  for (const std::shared_ptr<Tween>& tween : _tweens) tween->_manager = nullptr;
}

TweenHandle TweenManager::Add(std::shared_ptr<Tween> tween) {
  tween->_manager = this;
  tween->_serial = _nextSerial++;
  if (!tween->_id.empty()) {
    std::string id = std::move(tween->_id);
    tween->_id.clear();
    Reindex(*tween, std::move(id));
  }
  std::weak_ptr<Tween> weak = tween;
  _tweens.push_back(std::move(tween));
  return TweenHandle(std::move(weak));
}

void TweenManager::Reindex(Tween& tween, std::string id) {
  Unindex(tween, _busy == 0);
  tween._id = std::move(id);
  if (tween._id.empty()) return;
  std::vector<Tween*>& list = _byId[tween._id];
  // Ids are nearly always given right after creation, so this is nearly always an append.
  auto at = list.end();
  while (at != list.begin() && (*(at - 1))->_serial > tween._serial) --at;
  list.insert(at, &tween);
}

void TweenManager::Unindex(Tween& tween, bool dropEmpty) {
  if (tween._id.empty()) return;
  auto it = _byId.find(tween._id);
  if (it == _byId.end()) return;
  std::erase(it->second, &tween);
  // A kill further up the stack may be walking this list: then an empty one stays.
  if (it->second.empty() && dropEmpty) _byId.erase(it);
}

TweenHandle TweenManager::Shake(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, float duration,
                                glm::vec3 strength, int vibrato, float randomness, bool fadeOut) {
  std::vector<glm::vec3> offsets = MakeSlices(duration, vibrato);
  const glm::vec3 reach = glm::abs(strength);
  // Axes without strength stay still; directions are picked within the others.
  const glm::vec3 axes(reach.x > 0.0f ? 1.0f : 0.0f, reach.y > 0.0f ? 1.0f : 0.0f, reach.z > 0.0f ? 1.0f : 0.0f);
  randomness = std::clamp(randomness, 0.0f, 180.0f);

  if (axes != glm::vec3(0.0f)) {
    const std::size_t last = offsets.size() - 1;
    glm::vec3 direction(0.0f);
    for (std::size_t i = 0; i < last; ++i) {
      glm::vec3 next;
      if (i == 0) {
        next = RandomUnitVector();
      } else {
        // Roughly back the way it came, turned by up to `randomness` about a random axis.
        glm::vec3 axis = glm::cross(direction, RandomUnitVector());
        if (glm::length(axis) < 1e-3f) axis = glm::cross(direction, glm::vec3(direction.y, direction.z, direction.x));
        next = -direction;
        if (glm::length(axis) > 1e-6f) {
          next = glm::angleAxis(glm::radians(RandomRange(-randomness, randomness)), glm::normalize(axis)) * next;
        }
      }
      next *= axes;
      const float length = glm::length(next);
      if (length > 1e-4f) {
        next /= length;
      } else if (i > 0) {
        next = -direction;
      } else {
        next = axes.x > 0.0f ? glm::vec3(1, 0, 0) : axes.y > 0.0f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
      }
      direction = next;
      const float fade = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(last) : 1.0f;
      // Full shake length along the direction, squeezed into the box each axis allows.
      offsets[i] = glm::clamp(direction * glm::length(reach), -reach, reach) * fade;
    }
  }
  return Add(Tween::Offsets(std::move(getter), std::move(setter), std::move(offsets), duration));
}

TweenHandle TweenManager::Punch(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, glm::vec3 punch,
                                float duration, int vibrato, float elasticity) {
  std::vector<glm::vec3> offsets = MakeSlices(duration, vibrato);
  elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  const std::size_t last = offsets.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const float decay = 1.0f - static_cast<float>(i) / static_cast<float>(last);
    const float side = i % 2 == 0 ? 1.0f : -elasticity;
    offsets[i] = punch * (decay * side);
  }
  return Add(Tween::Offsets(std::move(getter), std::move(setter), std::move(offsets), duration));
}

TweenHandle TweenManager::DelayedCall(float seconds, std::function<void()> fn, bool unscaled) {
  std::shared_ptr<Tween> tween = Tween::Empty(seconds);
  tween->SetOnComplete(std::move(fn));
  tween->SetUnscaled(unscaled);
  return Add(std::move(tween));
}

void TweenManager::Update(float scaledDt, float unscaledDt, float realDt) {
  if (_updating) return;
  _updating = true;
  ++_busy;
  // Tweens added by callbacks during this loop sit past `count` and wait for the next frame.
  // The reference is to the heap object, so it survives _tweens growing meanwhile.
  const std::size_t count = _tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    Tween& tween = *_tweens[i];
    tween.Advance(tween.whilePaused() ? realDt : tween.unscaled() ? unscaledDt : scaledDt);
  }
  --_busy;
  _updating = false;
  Prune();
}

bool TweenManager::IsTweening(std::string_view id) const {
  if (id.empty()) return false;
  const auto it = _byId.find(id);
  return it != _byId.end() && std::any_of(it->second.begin(), it->second.end(),
                                          [](const Tween* tween) { return tween->IsActive(); });
}

template <class Match>
int TweenManager::KillWhere(Match match, bool complete) {
  ++_busy;
  int killed = 0;
  // OnComplete callbacks may add tweens; those are new and not part of this kill.
  const std::size_t count = _tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    Tween& tween = *_tweens[i];
    if (!tween.IsActive() || !match(tween)) continue;
    if (complete) tween.Complete();
    tween.Kill();
    ++killed;
  }
  --_busy;
  if (killed > 0) Prune();  // nothing died: nothing to sweep
  return killed;
}

int TweenManager::Kill(std::string_view id, bool complete) {
  if (id.empty()) return 0;
  const auto it = _byId.find(id);
  if (it == _byId.end()) return 0;
  int killed = 0;
  if (!complete) {
    // Killing runs no callbacks, so the list stays as it is. The dead wait for the next sweep.
    for (Tween* tween : it->second) {
      if (!tween->IsActive()) continue;
      tween->Kill();
      ++killed;
    }
    return killed;
  }
  // OnComplete callbacks may add tweens or rename them: walk a copy, and leave out tweens made
  // since the kill began.
  ++_busy;
  const std::uint64_t newer = _nextSerial;
  const std::vector<Tween*> matched = it->second;
  for (Tween* tween : matched) {
    if (tween->_serial >= newer || !tween->IsActive() || tween->id() != id) continue;
    tween->Complete();
    tween->Kill();
    ++killed;
  }
  --_busy;
  return killed;
}

int TweenManager::KillAll(bool complete) {
  return KillWhere([](const Tween&) { return true; }, complete);
}

int TweenManager::ActiveCount() const {
  return static_cast<int>(std::count_if(_tweens.begin(), _tweens.end(),
                                        [](const std::shared_ptr<Tween>& tween) { return tween->IsActive(); }));
}

void TweenManager::Prune() {
  if (_busy > 0) return;
  ++_busy;
  std::size_t keep = 0;
  for (std::size_t i = 0; i < _tweens.size(); ++i) {
    if (_tweens[i]->IsActive()) {
      if (keep != i) _tweens[keep] = std::move(_tweens[i]);
      ++keep;
    } else {
      Unindex(*_tweens[i], true);
      _tweens[i]->_manager = nullptr;
      _dead.push_back(std::move(_tweens[i]));
    }
  }
  _tweens.erase(_tweens.begin() + static_cast<std::ptrdiff_t>(keep), _tweens.end());
  // Destroying dead tweens releases whatever their callbacks captured; that code may add
  // tweens, which is fine once _tweens is compacted.
  _dead.clear();
  --_busy;
}

std::uint64_t TweenManager::NextRandom() {
  // SplitMix64: tiny, seedable with any value, plenty for shake directions.
  std::uint64_t z = (_random += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float TweenManager::RandomRange(float low, float high) {
  const float unit = static_cast<float>(NextRandom() >> 40) * 0x1p-24f;  // [0, 1)
  return low + (high - low) * unit;
}

glm::vec3 TweenManager::RandomUnitVector() {
  const float z = RandomRange(-1.0f, 1.0f);
  const float angle = RandomRange(0.0f, 2.0f * std::numbers::pi_v<float>);
  const float radius = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {radius * std::cos(angle), radius * std::sin(angle), z};
}

}  // namespace engine
