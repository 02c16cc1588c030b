#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <type_traits>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/tween/Tween.h"

namespace engine {

/// Runs every tween of a scene. Knows nothing about scene objects: tweens read and write their
/// targets through getter/setter callbacks and stop on their own when a linked token expires.
/// Tweens made during Update (from a callback) first move on the next Update; killing any
/// tween from any callback is safe. Update allocates nothing once its storage has grown.
/// Ids are indexed, so IsTweening and Kill by id cost what the tweens with that id cost, not
/// what every tween costs; killed tweens are swept at the next Update.
class TweenManager {
 public:
  /// `seed` drives the shake directions, so the same seed replays the same shakes.
  explicit TweenManager(std::uint64_t seed = 1);
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  /// Tweens from the getter's value (read when the tween starts, after any delay) to
  /// `endValue` over `duration` seconds (0 = jump on the first update). The getter's return
  /// type picks the kind: float, int, glm::vec3, glm::vec4 (colours) or glm::quat.
  template <class Getter, class Setter, class T = std::remove_cvref_t<std::invoke_result_t<Getter&>>>
    requires TweenValue<T> && std::invocable<Setter&, const T&>
  TweenHandle To(Getter getter, Setter setter, std::type_identity_t<T> endValue, float duration) {
    return Add(Tween::Value<T>(TweenGetter<T>(std::move(getter)), TweenSetter<T>(std::move(setter)), endValue,
                               duration));
  }

  /// Shakes a vec3 around its value at start, ending exactly on it. Each axis stays within
  /// ±`strength` (with eases that do not overshoot); `vibrato` direction changes per second
  /// (at least two slices); `randomness` (0..180 degrees) bends each new direction away from
  /// straight back; `fadeOut` shrinks the offsets linearly towards the end.
  TweenHandle Shake(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, float duration,
                    glm::vec3 strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
  /// Shake of a position in world units.
  TweenHandle ShakePosition(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, float duration,
                            glm::vec3 strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true) {
    return Shake(std::move(getter), std::move(setter), duration, strength, vibrato, randomness, fadeOut);
  }
  /// Shake of Euler angles in degrees.
  TweenHandle ShakeRotation(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, float duration,
                            glm::vec3 strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true) {
    return Shake(std::move(getter), std::move(setter), duration, strength, vibrato, randomness, fadeOut);
  }

  /// Punches a vec3 towards value + `punch`, then springs back and forth around the value at
  /// start with shrinking swings, ending exactly on it. `vibrato` swings per second (at least
  /// two slices); `elasticity` (0..1) is how far each back swing goes past the start.
  TweenHandle Punch(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, glm::vec3 punch,
                    float duration, int vibrato = 10, float elasticity = 1.0f);
  /// Punch of a position in world units.
  TweenHandle PunchPosition(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, glm::vec3 punch,
                            float duration, int vibrato = 10, float elasticity = 1.0f) {
    return Punch(std::move(getter), std::move(setter), punch, duration, vibrato, elasticity);
  }
  /// Punch of Euler angles in degrees.
  TweenHandle PunchRotation(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, glm::vec3 punch,
                            float duration, int vibrato = 10, float elasticity = 1.0f) {
    return Punch(std::move(getter), std::move(setter), punch, duration, vibrato, elasticity);
  }
  /// Punch of a scale (the punch is added to the scale at start).
  TweenHandle PunchScale(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, glm::vec3 punch,
                         float duration, int vibrato = 10, float elasticity = 1.0f) {
    return Punch(std::move(getter), std::move(setter), punch, duration, vibrato, elasticity);
  }

  /// Calls `fn` once after `seconds` (as OnComplete; killing the handle cancels it).
  TweenHandle DelayedCall(float seconds, std::function<void()> fn, bool unscaled = false);

  /// Advances every tween by the clock it runs on, in creation order: scaled, unscaled, or the
  /// real frame time for tweens that run while paused (`realDt`, the unscaled time when not
  /// given). Calls made from inside a tween callback are ignored (a tween never moves twice in
  /// one frame).
  void Update(float scaledDt, float unscaledDt, float realDt);
  void Update(float scaledDt, float unscaledDt) { Update(scaledDt, unscaledDt, unscaledDt); }

  /// True when a tween with this id is running or waiting on its delay. Empty ids never match.
  [[nodiscard]] bool IsTweening(std::string_view id) const;
  /// Kills the active tweens with this id, oldest first; with `complete` each first jumps to
  /// its end value and runs OnComplete. Returns how many were killed.
  int Kill(std::string_view id, bool complete = false);
  /// Kills every active tween (completing them first with `complete`); returns how many.
  int KillAll(bool complete = false);
  /// Tweens running or waiting on their delay.
  [[nodiscard]] int ActiveCount() const;

 private:
  friend class Tween;

  /// Hashes std::string and std::string_view alike, so lookups by view make no string.
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };

  TweenHandle Add(std::shared_ptr<Tween> tween);
  // Gives `tween` (held by this manager) a new id, moving it between the id lists.
  void Reindex(Tween& tween, std::string id);
  // Takes `tween` off its id's list; `dropEmpty` lets an emptied list go.
  void Unindex(Tween& tween, bool dropEmpty);
  // Completes (or not) and kills every active tween that `match` accepts.
  template <class Match>
  int KillWhere(Match match, bool complete);
  void Prune();

  std::uint64_t NextRandom();
  float RandomRange(float low, float high);
  glm::vec3 RandomUnitVector();

  std::vector<std::shared_ptr<Tween>> _tweens;
  std::vector<std::shared_ptr<Tween>> _dead;  // reused so pruning allocates nothing
  // The held tweens with an id, by id, each list in creation order (dead ones until swept).
  std::unordered_map<std::string, std::vector<Tween*>, IdHash, std::equal_to<>> _byId;
  std::uint64_t _nextSerial = 1;
  std::uint64_t _random;
  int _busy = 0;  // Update or a completing kill is running callbacks: do not reorder _tweens
  bool _updating = false;
};

}  // namespace engine
